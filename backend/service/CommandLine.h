#pragma once

#include "backend/service/HostOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace Zor::Backend::Service {

// The flags of zor-server. Each takes its value as the next argument or after '=':
//   --listen ADDR  --port N (0: kernel-chosen)  --data-dir DIR  --db FILE  --threads N (io threads)
//   --store-threads N  --max-connections N  --header-timeout SECONDS  --idle-timeout SECONDS
//   --setting KEY=VALUE (repeatable)  --settings-file FILE (KEY=VALUE lines, '#' comments)
//   --tls-cert FILE  --tls-key FILE  --match-min-players N  --match-fill-window SECONDS
//   --room-max-age SECONDS  --help
//   --hosted (no value: the hosted mode's routes)  --publishable-key KEY  --password-cost LOG2N (4-20)
//   --auth-redirect URL (repeatable: more allowed sign-in returns)  --auth-test-identity EMAIL (loopback only)
//   --relay-port N (the match relay; 0: kernel-chosen)  --relay-tls-cert FILE  --relay-tls-key FILE (default: the
//   API's certificate)
//   --voice-port N (the voice service over HTTPS; 0: kernel-chosen)  --voice-tls-cert FILE  --voice-tls-key FILE
//   (default: the API's certificate)
// Settings given with --setting win over the same key in the settings file.
class CommandLine {
public:
    struct Result {
        std::optional<HostOptions> options; // none when the arguments were refused or help was asked for
        std::string error;                  // why they were refused (empty for --help)
    };

    static Result Parse(const std::vector<std::string>& args);
    static std::string Usage();
};

} // namespace Zor::Backend::Service
