// The platform module behind "GameSDK": the same operations and pay callback,
// driving the native bridge (SDKBridge). Only GameSDK::initSDK creates it.
#pragma once

#include "contracts/I_GameSDK.h"

class I_GameSDKIOS : public I_GameSDK {};
