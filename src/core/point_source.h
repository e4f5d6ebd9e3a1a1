// The acquisition side as the contexts see it: a source of stamped pen
// points. A source reads the pad (the in-process worker, or a connection to
// the pad service) and hands what it makes to one sink, the dispatcher that
// routes strokes to contexts, queues packets and posts messages. The source
// knows nothing of contexts, windows or profiles; the sink knows nothing of
// ports, frames or decoders.
#pragma once

#include <cstdint>
#include <memory>

#include "core/line.h"

class IContextMirror;

// Where a point stands in its stroke. A stroke is one kStrokeStart point,
// any number of kStrokeMove points and one kStrokeEnd point; the source
// never interleaves two strokes.
enum class EStrokePoint : std::uint8_t {
    kStrokeStart,  // the pen entered proximity just before this point
    kStrokeMove,   // a further point of the stroke under way
    kStrokeEnd,    // the point without pressure where the pen lifted; the pen leaves after it
};

// What happens to the pen and the pad between points.
enum class EPenEvent : std::uint8_t {
    // The stroke under way stops being delivered without its end point (the
    // reading was stopped while the pen pressed). The pen itself is still
    // taken as down: the next point of that stroke comes as kStrokeMove.
    kStrokeCut,
    kPadGone,  // the pad went away (port lost); a stroke under way has ended first
    kPadBack,  // a pad that had gone is read again
};

// The receiving end. Every call comes on the source's own thread, one at a
// time, never while the source holds a lock the sink could need. A sink
// call must not call back into the source (Run, Stop, End).
class IPointSink {
public:
    virtual ~IPointSink() = default;
    // A pen point in device units, unmapped, with m_time stamped. The sink
    // owns it from here on.
    virtual void OnPoint(std::unique_ptr<CLine> point, EStrokePoint where) = 0;
    virtual void OnPenEvent(EPenEvent event) = 0;
    // A source that routes strokes across processes (the pad service's)
    // names, before each point, the context (its handle value) that its
    // stroke was routed to; the sink goes by it when a stroke begins. Other
    // sources never call it, and the sink routes by itself.
    virtual void OnRoutedTo(std::uint64_t context) { (void)context; }
    // The stroke under way in the context (its handle value), whose points
    // so far went to it by another hand (the pad service wrote them into
    // the context's queue and posted their messages), goes on through this
    // sink from the next point; its proximity enter was posted or not.
    virtual void OnStrokeUnderWay(std::uint64_t context, bool entered) {
        (void)context;
        (void)entered;
    }
};

// The asking end. Every operation may be called from any thread, in any
// order; each returns within a bounded time (a request that cannot be
// served is answered), and none waits for a port to open.
class IPointSource {
public:
    virtual ~IPointSource() = default;

    enum class EStart : std::uint8_t {
        kStarted,         // this call made it ready
        kAlreadyStarted,  // it was ready already; nothing changed
        kFailed,          // it could not be made ready (no thread)
    };
    // Makes the source ready to read (the in-process worker starts its
    // thread); no port is opened yet. Points go to sink until End.
    virtual EStart Start(IPointSink* sink) = 0;
    // Whether Start succeeded and End has not been called since.
    virtual bool Started() = 0;
    // Some context wants points: read the pad, opening the port when it can.
    // A port that does not open, or that went away, is tried again about
    // once a second until it opens or a Stop comes; nothing is reported
    // while it waits. Returns once the request is taken, before any open.
    virtual void Run() = 0;
    // No context wants points. lingerMs 0: the port is closed when Stop
    // returns (a stroke under way is cut, kStrokeCut). Otherwise the port
    // stays open for lingerMs in case a Run comes, and Stop returns at once;
    // points read meanwhile still reach the sink.
    virtual void Stop(std::uint32_t lingerMs) = 0;
    // Closes the port and ends the source (a stroke under way is cut). No
    // sink call is made once End has returned; Start may follow.
    virtual void End() = 0;

    // A source that routes strokes across processes (the pad service's)
    // has to be told the process's contexts (core/context_mirror.h); the
    // others need not, and have none.
    virtual IContextMirror* Mirror() { return nullptr; }
};
