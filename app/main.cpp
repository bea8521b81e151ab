// zor: the game, headless on Linux.
#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/lib/AppRunner.h"
#include "content/Content.h"

namespace {
void OnSignal(int) { Zor::App::g_stopRequested.store(true); }
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  auto options = Zor::App::ParseAppOptions(args);
  if (!options.error.empty()) {
    std::fprintf(stderr, "zor: %s\n", options.error.c_str());
    std::fprintf(stderr,
                 "usage: zor [--headless] [--scene NAME] [--seconds S | --frames N] [--until-finished] [--fixed-dt DT] "
                 "[--data-dir PATH] [--platform NAME] [--ca-file PATH] [game arguments]\n");
    return 2;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  auto summary = Zor::App::RunApp(options, &Zor::Content::RegisterAll);
  if (!summary.matchAccount.empty()) std::fputs(summary.matchAccount.c_str(), stdout);
  std::fputs(fmt::format("zor: scene \"{}\", {} frames, {:.2f} simulated seconds, {:.2f} real seconds\n", summary.scene,
                         summary.frames, summary.simulatedSeconds, summary.realSeconds)
                 .c_str(),
             stdout);
  return summary.exitCode;
}
