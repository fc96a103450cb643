// Scrubbing the preview timeline with two 2880 x 2880 movies open in the whole
// program (in process, offscreen, with the real media server and renderer).
// A burst of seek-bar positions arrives as a fast drag sends them (one every
// 8 ms, as the preview panel forwards them to the main frame); for each
// position the frame acts on, the time from acting to its panorama presented
// in the preview view is measured. The floor, measured in the same run, is one
// isolated request: the server's seek of the pair plus one render of that
// pair. Bursts and floor alternate; the best of three rounds counts.
// Goal: median within 1.2x of the floor; the burst's last position always shown.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "app/AppMessages.h"
#include "app/tests/program/support/ProgramSession.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

// Watches the main frame's request bookkeeping and the preview's pictures
// between every two events the program handles.
class Watcher : public QObject {
 public:
  struct Act {
    int position = -1;
    double acted = -1, ready = -1, shown = -1;  // ms on the watcher's clock
    bool markerSeen = false;
  };
  static constexpr QEvent::Type kMarker = QEvent::Type(QEvent::User + 417);
  struct Marker : QEvent {
    explicit Marker(size_t a) : QEvent(kMarker), act(a) {}
    size_t act;
  };

  Watcher(CMainFrame* frame, const controls::CPlaceHolder* preview) : frame_(frame), preview_(preview) {
    clock_.start();
    last_ = Now();
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    Sample();
    if (watched == this && e->type() == kMarker) {
      // Every picture queued before the answer was handled is behind us now.
      const size_t act = static_cast<Marker*>(e)->act;
      if (act < acts_.size()) acts_[act].markerSeen = true;
      return true;
    }
    return false;
  }

  double Ms() const { return double(clock_.nsecsElapsed()) / 1e6; }

  // Posts one position as the preview panel does (it forwards the seek bar's lParam).
  void Post(int position, int range) {
    posted_.push_back(position);
    platform::ui::PostWindowMessage(frame_->Id(), WM_APP_REQUEST_FRAME, 0,
                                    MakeLong(uint16_t(range), uint16_t(position)));
  }

  void Sample() {
    const State now = Now();
    const double t = Ms();
    if (last_.inFlight && !now.inFlight) {
      if (!acts_.empty() && acts_.back().ready < 0) {
        acts_.back().ready = t;
        // Pictures of renders that ran before the new pictures were handed
        // over are already queued; the first picture behind this marker is
        // the answer's own.
        QCoreApplication::postEvent(this, new Marker(acts_.size() - 1));
      }
      if (last_.pending != -1 && now.pending == -1) reposted_ = last_.pending;
    }
    if (!last_.inFlight && now.inFlight) {
      Act a;
      if (reposted_ != -1) {
        a.position = reposted_;
        reposted_ = -1;
      } else if (!posted_.empty()) {
        a.position = posted_.front();
        posted_.pop_front();
      }
      a.acted = t;
      acts_.push_back(a);
    } else if (now.pending != -1 && now.pending != last_.pending && !posted_.empty()) {
      posted_.pop_front();  // that position is remembered, not acted on
    }
    if (now.picture != last_.picture) {
      // Pictures come in the order of the answers: the oldest answer still
      // waiting for its picture gets this one.
      for (Act& a : acts_) {
        if (a.markerSeen && a.shown < 0) {
          a.shown = t;
          break;
        }
      }
    }
    last_ = now;
  }

  std::vector<Act> TakeActs() {
    std::vector<Act> out;
    out.swap(acts_);
    return out;
  }
  // No request in flight or remembered, and the last answer's picture shown.
  bool Idle() const {
    const CMainFrame::WorkflowState& workflow = frame_->Workflow();
    return !workflow.requestInFlight && workflow.pendingPosition == -1 && posted_.empty() &&
           (acts_.empty() || acts_.back().shown >= 0);
  }

 private:
  struct State {
    bool inFlight;
    int pending;
    qint64 picture;
  };
  State Now() const {
    const CMainFrame::WorkflowState& workflow = frame_->Workflow();
    return {workflow.requestInFlight != 0, workflow.pendingPosition, preview_->LastPicture().cacheKey()};
  }

  CMainFrame* frame_;
  const controls::CPlaceHolder* preview_;
  QElapsedTimer clock_;
  State last_{};
  int reposted_ = -1;
  std::deque<int> posted_;
  std::vector<Act> acts_;
};

// Runs events for `ms`, sampling at least every millisecond.
void Run(Watcher& w, double ms) {
  const double end = w.Ms() + ms;
  while (w.Ms() < end) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w.Sample();
  }
}

// Until the program is idle, then 200 ms more for the renders the last answer asked for.
bool RunUntilIdle(Watcher& w, int timeoutMs) {
  const double end = w.Ms() + timeoutMs;
  while (w.Ms() < end) {
    Run(w, 2);
    if (!w.Idle()) continue;
    Run(w, 200);
    if (w.Idle()) return true;
  }
  return false;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = 3;
  const int bursts = argc > 1 ? std::atoi(argv[1]) : 6;
  const int burstLength = argc > 2 ? std::atoi(argv[2]) : 12;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("QUORVAN_AUDIO", "silent", 0);
  ::setenv("QV_BIN_DIR", qvtest::BinDir().c_str(), 0);

  std::printf("making two 2880x2880 movies (GOP 30) ...\n");
  std::fflush(stdout);
  qvtest::MovieRecipe r;
  r.width = r.height = 2880;
  r.frames = 90;
  r.gop = 30;
  r.bframes = 2;
  r.preset = "veryfast";
  const std::string movieA = qvtest::MakeMovie("scrub-a", r);
  r.firstNumber = 500;
  const std::string movieB = qvtest::MakeMovie("scrub-b", r);

  qvtest::ProgramSession s;
  if (!s.Start() || !s.OpenMovies(movieA, movieB) || !s.Settle()) {
    std::fprintf(stderr, "the program did not open the movies\n");
    return 1;
  }
  const int range = s.PreviewPanel().seekBar.GetRangeMax();
  Watcher watcher(s.frame, &s.Preview());
  qApp->installEventFilter(&watcher);
  QTimer tick;  // keeps the sampling fine while the program waits
  tick.start(1);

  double bestBurstMedian = 1e30, bestBurstP95 = 1e30, bestFloorMedian = 1e30, bestFloorP95 = 1e30;
  int lastShown = 0, burstsRun = 0, failures = 0;
  unsigned seed = 7;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % unsigned(n));
  };
  for (int round = 0; round < rounds; ++round) {
    // Bursts: a fast drag over part of the timeline, one position every 8 ms.
    std::vector<double> burstTimes;
    for (int b = 0; b < bursts; ++b) {
      RunUntilIdle(watcher, 20000);
      watcher.TakeActs();
      const int from = next(range - burstLength), dir = next(2) ? 1 : -1;
      int position = dir > 0 ? from : from + burstLength;
      int last = -1;
      for (int i = 0; i < burstLength; ++i, position += dir) {
        watcher.Post(position, range);
        last = position;
        Run(watcher, 8);
      }
      if (!RunUntilIdle(watcher, 20000)) ++failures;
      const auto acts = watcher.TakeActs();
      ++burstsRun;
      if (!acts.empty() && acts.back().position == last && acts.back().shown >= 0) ++lastShown;
      for (const auto& a : acts) {
        if (a.shown >= 0) {
          burstTimes.push_back(a.shown - a.acted);
        } else {
          ++failures;
        }
      }
    }
    // Floor: single requests to an idle program at as many places.
    std::vector<double> floorTimes;
    for (int i = 0; i < std::max(8, int(burstTimes.size())); ++i) {
      RunUntilIdle(watcher, 20000);
      watcher.TakeActs();
      watcher.Post(next(range + 1), range);
      if (!RunUntilIdle(watcher, 20000)) ++failures;
      for (const auto& a : watcher.TakeActs()) {
        if (a.shown >= 0) {
          floorTimes.push_back(a.shown - a.acted);
        } else {
          ++failures;
        }
      }
    }
    const double bm = Percentile(burstTimes, 0.5), bp = Percentile(burstTimes, 0.95);
    const double fm = Percentile(floorTimes, 0.5), fp = Percentile(floorTimes, 0.95);
    std::printf("round %d: %zu positions acted on in %d bursts of %d; median %.2fx, p95 %.2fx of the floor's median\n",
                round + 1, burstTimes.size(), bursts, burstLength, bm / fm, bp / fm);
    std::fflush(stdout);
    bestBurstMedian = std::min(bestBurstMedian, bm);
    bestBurstP95 = std::min(bestBurstP95, bp);
    bestFloorMedian = std::min(bestFloorMedian, fm);
    bestFloorP95 = std::min(bestFloorP95, fp);
  }
  qApp->removeEventFilter(&watcher);

  const double medianRatio = bestBurstMedian / bestFloorMedian;
  std::printf(
      "scrub, best of %d: median %.2fx the floor (goal <= 1.2x), p95 %.2fx the floor's p95 (%.2fx its median)\n",
      rounds, medianRatio, bestBurstP95 / bestFloorP95, bestBurstP95 / bestFloorMedian);
  std::printf("last position of the burst shown: %d of %d bursts (goal: all)\n", lastShown, burstsRun);
  if (failures) std::printf("%d requests never showed a picture\n", failures);
  s.Stop();
  return failures == 0 && lastShown == burstsRun ? 0 : 1;
}
