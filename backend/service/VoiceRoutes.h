#pragma once

#include "backend/service/HttpRouter.h"

namespace Zor::Voice::Service {
class VoiceService;
}

namespace Zor::Backend::Service {

// The voice service's routes on a listener of the server core: every path goes to VoiceService::Handle on the
// store pool (it waits on the store and on WebRTC), with the bearer token of the Authorization header; replies are
// JSON. Requests the HTTP layer refuses itself get the voice service's form, {"ok":false,"error":"..."}.
class VoiceRoutes {
public:
    static HttpRouter Make(Voice::Service::VoiceService& voice);
};

} // namespace Zor::Backend::Service
