// The acquisition as the service runs it: the settings and the device key
// read as the driver reads them at load, and the in-process worker (with its
// decoders), whose points go to the hub instead of to contexts. It follows
// the pad's settings as they are stored: asked to, it reads them again and,
// when what the reading goes by changed (a new port, speed, mode, threshold
// or averaging), ends its reader and starts one that reads them, in the
// state the reading was in.
#pragma once

#include <memory>

#include "acquisition/acquisition_worker.h"
#include "core/driver_state.h"
#include "platform/platform.h"
#include "service/wire_format.h"

class CPadAcquisition : public IPointSource {
public:
    CPadAcquisition();
    ~CPadAcquisition() override;  // ends the worker
    CPadAcquisition(const CPadAcquisition&) = delete;
    CPadAcquisition& operator=(const CPadAcquisition&) = delete;

    // False when the worker's events could not be made.
    bool Ready() const { return Current() != nullptr; }

    EStart Start(IPointSink* sink) override;
    bool Started() override;
    void Run() override;
    void Stop(std::uint32_t lingerMs) override;
    void End() override;

    // Reads the stored settings; true when the reading moved to them. The
    // stroke under way is cut, and the old port (with its lock) given back
    // before the new one is opened. Settings that cannot be read into a new
    // reader leave the old one reading.
    bool FollowStoredSettings();

    // The settings the reading goes by now, and how its port stands.
    DriverState Settings() const;
    padwire::PortState Port() const;

private:
    struct Reader;
    std::shared_ptr<Reader> Current() const EXCLUDES(m_readerLock);
    static std::shared_ptr<Reader> MakeReader(const DriverState& settings);

    // Start, Run, Stop, End and a move, one at a time; held while a reader
    // ends, so never taken by anything the reader's sink calls wait for.
    platform::Lock m_callerLock;
    // Only for handing the current reader over.
    platform::Lock m_readerLock;
    std::shared_ptr<Reader> m_reader GUARDED_BY(m_readerLock);
    // What the reading was asked for.
    IPointSink* m_sink GUARDED_BY(m_callerLock) = nullptr;
    bool m_running GUARDED_BY(m_callerLock) = false;
};
