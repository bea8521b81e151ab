#include "content/Content.h"

#include "content/Scenes.h"

namespace Zor::Content {

void RegisterAll() { RegisterScenes(); }

}  // namespace Zor::Content
