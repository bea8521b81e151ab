// zor: the game, headless on Linux.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/lib/AppRunner.h"
#include "content/Content.h"

namespace {
// Stores a flag and nothing more, since a signal handler may not safely allocate, lock or print.
void OnSignal(int) { Zor::App::g_stopRequested.store(true); }
}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // The vector includes argv[0], the program name.
  return Zor::App::RunCommandLine(std::vector<std::string>(argv, argv + argc), &Zor::Content::RegisterAll, std::cout,
                                  std::cerr);
}
