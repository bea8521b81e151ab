#include "app/lib/AppOptions.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace Zor::App {
namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  auto* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end;
}

}  // namespace

AppOptions ParseAppOptions(const std::vector<std::string>& args) {
  AppOptions o;
  auto value = [&](std::size_t& i, const std::string& flag) -> std::optional<std::string> {
    if (i + 1 >= args.size()) {
      o.error = flag + " needs a value";
      return std::nullopt;
    }
    return args[++i];
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--scene") {
      if (auto v = value(i, a)) o.scene = *v;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--seconds") {
      double s = 0;
      if (auto v = value(i, a); v && ParseNumber(*v, s) && s >= 0)
        o.seconds = s;
      else if (o.error.empty())
        o.error = "--seconds needs a number of seconds";
    } else if (a == "--frames") {
      long long n = 0;
      if (auto v = value(i, a); v && ParseNumber(*v, n) && n >= 0)
        o.frames = n;
      else if (o.error.empty())
        o.error = "--frames needs a whole number";
    } else if (a == "--fixed-dt") {
      float dt = 0;
      if (auto v = value(i, a); v && ParseNumber(*v, dt) && dt > 0)
        o.fixedDt = dt;
      else if (o.error.empty())
        o.error = "--fixed-dt needs a positive number of seconds";
    } else if (a == "--until-finished") {
      o.untilFinished = true;
    } else if (a == "--data-dir") {
      if (auto v = value(i, a)) o.dataDir = *v;
    } else if (a == "--ca-file") {
      if (auto v = value(i, a)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(*v, ec))
          o.caFile = *v;
        else if (o.error.empty())
          o.error = "--ca-file: no such file: " + *v;
      }
    } else if (a == "--platform") {
      if (auto v = value(i, a)) o.platform = *v;
    } else {
      o.gameArgs.push_back(a);
    }
  }
  return o;
}

}  // namespace Zor::App
