// The window tests of this program run on Qt's offscreen platform.
#include "platform/ui/testing/OffscreenTestEnvironment.h"
