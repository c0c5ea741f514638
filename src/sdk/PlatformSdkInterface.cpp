#include "src/sdk/PlatformSdkInterface.h"

#include <memory>

#include "src/sdk/SDKInterfaceAndroid.h"

PlatformSdkInterface& PlatformSdkInterface::Instance() {
    if (m_instance == nullptr) {
        // Kept only once fully built: a failed creation leaves nothing behind.
        auto created = std::make_unique<SDKInterfaceAndroid>();
        m_instance = created.release();
    }
    return *m_instance;
}
