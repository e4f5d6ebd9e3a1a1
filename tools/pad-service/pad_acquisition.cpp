#include "pad-service/pad_acquisition.h"

#include "acquisition/packet_clock.h"
#include "config/load_settings.h"
#include "decoding/decoder_instances.h"
#include "entry/device_key.h"

CPadAcquisition::CPadAcquisition() {
    // The order of the driver's own load: the clock, the key (read while the
    // decoders are built), then the settings of the protocol mode.
    ResetPacketClock();
    BYTE deviceKey[kKeyLength];
    LoadDeviceKey(deviceKey);
    CreateDecoders(deviceKey);
    LoadSettings(&m_settings);
    m_worker = std::make_unique<CAcquisitionWorker>(m_settings);
    m_ready = m_worker->CreateEvents();
}

CPadAcquisition::~CPadAcquisition() {
    m_worker.reset();
    DestroyDecoders();
}
