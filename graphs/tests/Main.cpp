// The window tests run on Qt's offscreen platform unless told otherwise.
#include "platform/ui/testing/OffscreenTestEnvironment.h"
