// The client end of the pipe pair: end 0 reads the server's "OB" pipe,
// end 1 writes its "IB" pipe.
#pragma once

#include "kit/PipeBase.h"

class CPipeClient : public CPipeBase {
 public:
  // Opens end 0 then end 1, each with up to `tries` attempts, each preceded
  // by a pause. TRUE when both ends are connected; FALSE (both ends closed)
  // when an end could not be opened.
  virtual BOOL Connect(const char16_t* base, DWORD id);
  // Closes both ends and clears their names; TRUE.
  virtual BOOL Close();

  // Tries and pause are settable for tests; defaults 100 tries, 100 ms.
  void SetConnectRetry(int tries, int pauseMs);

 private:
  int tries_ = 100;
  int pauseMs_ = 100;
};
