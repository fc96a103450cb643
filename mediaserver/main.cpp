// QVFrmServer: the media server the main program starts with its process id.
#include "mediaserver/ServerApp.h"

int main(int argc, char** argv) { return RunMediaServer(argc, argv); }
