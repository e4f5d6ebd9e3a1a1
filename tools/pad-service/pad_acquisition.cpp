/*
 * Keeps one current reader, a settings snapshot paired with the worker built on it, and passes the
 * caller's commands to that worker. A settings change replaces the pair whole and never edits it
 * in place. m_callerLock puts the commands in sequence, while m_readerLock is held just long
 * enough to copy or swap the pointer, so Started, Settings and Port need not wait for a worker
 * that is ending. Each call holds its own shared_ptr, which keeps a replaced reader alive until
 * the call is done.
 */
#include "pad-service/pad_acquisition.h"

#include <cstdio>

#include "config/device_key.h"
#include "config/load_settings.h"
#include "pad-service/settings_watch.h"

struct CPadAcquisition::Reader {
    // The worker reads these while it lives; they never change under it.
    DriverState settings{};
    // Declared after the settings, so it is destroyed before them.
    std::unique_ptr<CAcquisitionWorker> worker;
};

CPadAcquisition::CPadAcquisition()
    : m_callerLock(platform::CreateLock()), m_readerLock(platform::CreateLock()) {
    DriverState settings{};
    LoadSettings(&settings);
    m_reader = MakeReader(settings);
}

CPadAcquisition::~CPadAcquisition() {
    // Must come before the locks are destroyed, since End takes both.
    CPadAcquisition::End();
    m_reader.reset();
    platform::DestroyLock(m_readerLock);
    platform::DestroyLock(m_callerLock);
}

std::shared_ptr<CPadAcquisition::Reader> CPadAcquisition::MakeReader(const DriverState& settings) {
    // The order of the driver's own load: the key (read as the worker's
    // decoders are built), then the settings of the protocol mode.
    BYTE deviceKey[kKeyLength];
    LoadDeviceKey(deviceKey);
    auto reader = std::make_shared<Reader>();
    reader->settings = settings;
    // Takes the reader's own copy, because the parameter may be a caller's local that is gone
    // before the worker.
    reader->worker = std::make_unique<CAcquisitionWorker>(reader->settings, deviceKey);
    if (!reader->worker->HasEvents()) return nullptr;
    return reader;
}

std::shared_ptr<CPadAcquisition::Reader> CPadAcquisition::Current() const {
    platform::LockGuard guard(m_readerLock);
    return m_reader;
}

IPointSource::EStart CPadAcquisition::Start(IPointSink* sink) {
    platform::LockGuard caller(m_callerLock);
    const auto reader = Current();
    if (!reader) return EStart::kFailed;
    m_sink = sink;
    return reader->worker->Start(sink);
}

bool CPadAcquisition::Started() {
    const auto reader = Current();
    return reader && reader->worker->Started();
}

void CPadAcquisition::Run() {
    platform::LockGuard caller(m_callerLock);
    m_running = true;
    if (const auto reader = Current()) reader->worker->Run();
}

void CPadAcquisition::Stop(std::uint32_t lingerMs) {
    platform::LockGuard caller(m_callerLock);
    // m_sink stays set, so a move made while stopped starts the new worker without running it.
    m_running = false;
    if (const auto reader = Current()) reader->worker->Stop(lingerMs);
}

void CPadAcquisition::End() {
    platform::LockGuard caller(m_callerLock);
    m_sink = nullptr;
    m_running = false;
    if (const auto reader = Current()) reader->worker->End();
}

bool CPadAcquisition::FollowStoredSettings() {
    platform::LockGuard caller(m_callerLock);
    const auto reader = Current();
    DriverState stored{};
    LoadSettings(&stored);
    if (!reader || !PadSettingsDiffer(reader->settings, stored)) return false;
    // Built before the old reader is ended, so a failure here leaves that one untouched.
    const auto next = MakeReader(stored);
    if (!next) return false;
    std::fprintf(stderr, "inkslab-pad: the pad's settings changed; reading COM%d now\n",
                 static_cast<int>(stored.nPortNumber));
    // Asked before End, which would lose the answer.
    const bool started = m_sink != nullptr && reader->worker->Started();
    reader->worker->End();
    {
        platform::LockGuard guard(m_readerLock);
        m_reader = next;
    }
    // A failed start still returns true, as the reader has already been replaced.
    if (started && next->worker->Start(m_sink) != EStart::kFailed && m_running) next->worker->Run();
    return true;
}

DriverState CPadAcquisition::Settings() const {
    const auto reader = Current();
    return reader ? reader->settings : DriverState{};
}

padwire::PortState CPadAcquisition::Port() const {
    padwire::PortState port;
    if (const auto reader = Current()) {
        // Number and report come from the same reader, even if a move happens in between.
        port.portNumber = reader->settings.nPortNumber;
        port.report = reader->worker->Port();
    }
    return port;
}
