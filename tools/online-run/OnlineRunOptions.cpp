/*
 * Turns the arguments into options in one pass and stops at the first one it refuses, with the
 * error text set. Rules that join several flags are applied after the loop, because flags may come
 * in any order. An empty error means the options were accepted.
 */
#include "tools/online-run/OnlineRunOptions.h"

#include <algorithm>
#include <charconv>

namespace Zor::Tools {

const std::vector<std::string>& OnlineRunFaults() {
  // The names are also written out in the error text and the usage text below, so a new fault has
  // to be added there too.
  static const std::vector<std::string> kFaults = {"kill-client", "kill-authority", "spoof", "malformed"};
  return kFaults;
}

OnlineRunOptions ParseOnlineRunOptions(const std::vector<std::string>& args) {
  OnlineRunOptions o;
  bool deadlineGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::string value;
    bool hasValue = false;
    // Only the first equals sign splits, so "--run-dir=a=b" gives the value "a=b".
    if (const auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      hasValue = true;
    }
    // Parsing goes on after a help flag, so a later bad argument can still set the error.
    if (flag == "--help" || flag == "-h") {
      o.help = true;
      continue;
    }
    const bool takesValue = flag == "--clients" || flag == "--fault" || flag == "--build-dir" || flag == "--deadline" ||
                            flag == "--run-dir";
    if (!takesValue) {
      o.error = "unknown argument " + flag;
      return o;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        o.error = flag + " takes a value";
        return o;
      }
      // The next argument is taken as the value whatever it looks like, even if it starts with
      // dashes.
      value = args[++i];
    }
    if (flag == "--clients") {
      int n = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // from_chars stops at the first character that does not fit, so the end must be compared
      // too: "4x" reads as 4 but is refused.
      if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > 32) {
        o.error = "--clients takes a number from 1 to 32";
        return o;
      }
      o.clients = n;
    } else if (flag == "--fault") {
      const auto& faults = OnlineRunFaults();
      // An empty value is accepted and means no fault.
      if (!value.empty() && std::find(faults.begin(), faults.end(), value) == faults.end()) {
        o.error = "unknown fault " + value + " (kill-client, kill-authority, spoof, malformed)";
        return o;
      }
      o.fault = value;
    } else if (flag == "--build-dir" || flag == "--run-dir") {
      if (value.empty()) {
        o.error = flag + " takes a folder";
        return o;
      }
      (flag == "--build-dir" ? o.buildDir : o.runDir) = value;
    } else {
      double s = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), s);
      // The range is written as a negated condition so that NaN, which fails every comparison, is
      // refused as well.
      if (ec != std::errc() || end != value.data() + value.size() || !(s >= 10 && s <= 3600)) {
        o.error = "--deadline takes seconds from 10 to 3600";
        return o;
      }
      o.deadlineSeconds = s;
      deadlineGiven = true;
    }
  }
  if (!o.fault.empty() && o.clients < 2) o.error = "a fault scenario needs at least 2 clients";
  // A deadline given by the user wins in either order: "--deadline 300 --fault kill-authority"
  // keeps 300.
  if (o.fault == "kill-authority" && !deadlineGiven) o.deadlineSeconds = 660;
  return o;
}

std::string OnlineRunUsage() {
  return "usage: online-run [--clients N] [--fault NAME] [--build-dir DIR]\n"
         "                  [--run-dir DIR] [--deadline S]\n"
         "  NAME: kill-client, kill-authority, spoof or malformed (with oversize frames and a flood).\n"
         "  Starts zor-server and N headless clients on 127.0.0.1, plays one online match, checks it and prints its\n"
         "  account. Everything it writes goes to the run folder (BUILD-DIR/run-online/ unless given), made afresh.\n";
}

}  // namespace Zor::Tools
