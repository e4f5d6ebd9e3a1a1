#include "pad-service/pad_acquisition.h"

#include "config/load_settings.h"
#include "entry/device_key.h"

CPadAcquisition::CPadAcquisition() {
    // The order of the driver's own load: the key (read as the worker's
    // decoders are built), then the settings of the protocol mode.
    BYTE deviceKey[kKeyLength];
    LoadDeviceKey(deviceKey);
    LoadSettings(&m_settings);
    m_worker = std::make_unique<CAcquisitionWorker>(m_settings, deviceKey);
    m_ready = m_worker->CreateEvents();
}

CPadAcquisition::~CPadAcquisition() { m_worker.reset(); }
