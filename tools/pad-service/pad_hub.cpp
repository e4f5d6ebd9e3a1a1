#include "pad-service/pad_hub.h"

#include <algorithm>
#include <utility>

#include "core/port_report.h"
#include "pad-service/context_delivery.h"
#include "pad-service/pen_beyond.h"
#include "wintab/wintab.h"

struct CPadHub::Client {
    IHubClient* link;
    std::uint32_t processId;
    bool welcomed = false;
    std::uint16_t version = 0;  // as the welcome chose it
    bool broken = false;
    // It has opened a context: a driver, not just a question.
    bool driver = false;
    // Deliveries of contexts not opened yet.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<CContextDelivery>>> pending;
};

struct CPadHub::Context {
    Client* owner;
    padwire::ContextRecord record;
    std::uint32_t status;  // as the owner last heard it
    bool statusSent;
    std::shared_ptr<CContextDelivery> delivery;  // none: its points go on the channel
};

CPadHub::CPadHub(IPointSource& source, HubRouter router, std::function<std::uint32_t()> foreground,
                 const HubSettings& settings)
    : m_source(source),
      m_router(std::move(router)),
      m_foreground(std::move(foreground)),
      m_settings(settings),
      m_lock(platform::CreateLock()),
      m_runLock(platform::CreateLock()) {}

CPadHub::~CPadHub() {
    platform::DestroyLock(m_runLock);
    platform::DestroyLock(m_lock);
}

CPadHub::Client* CPadHub::FindClient(IHubClient* link) {
    for (auto& c : m_clients)
        if (c->link == link) return c.get();
    return nullptr;
}

// Returns m_order.size() when there is no match.
std::size_t CPadHub::FindContext(const Client* owner, std::uint64_t context) const {
    for (std::size_t i = 0; i < m_order.size(); ++i)
        if (m_order[i].owner == owner && m_order[i].record.context == context) return i;
    return m_order.size();
}

void CPadHub::AddClient(IHubClient* link, std::uint32_t processId) {
    platform::LockGuard guard(m_lock);
    auto client = std::make_unique<Client>();
    client->link = link;
    client->processId = processId;
    m_clients.push_back(std::move(client));
}

void CPadHub::RemoveClient(IHubClient* link) {
    {
        platform::LockGuard guard(m_lock);
        Client* client = FindClient(link);
        if (client == nullptr) return;
        EraseContextsOf(client);
        if (CPenBeyond* beyond = m_beyond.load()) beyond->ForgetClient(client);
        if (m_strokeClient == client) {
            m_strokeClient = nullptr;
            m_strokeDelivery.reset();
        }
        m_clients.erase(std::find_if(m_clients.begin(), m_clients.end(),
                                     [client](const auto& c) { return c.get() == client; }));
        SendStatusChanges(m_foreground());
    }
    ApplyRunState();
}

std::size_t CPadHub::ClientCount() {
    platform::LockGuard guard(m_lock);
    return m_clients.size();
}

// Counts clients that have ever opened a context, even if it is closed by now; one that only asks
// for information is left out.
std::size_t CPadHub::DriverCount() {
    platform::LockGuard guard(m_lock);
    return static_cast<std::size_t>(
        std::count_if(m_clients.begin(), m_clients.end(), [](const auto& c) { return c->driver; }));
}

std::size_t CPadHub::ContextCount() {
    platform::LockGuard guard(m_lock);
    return m_order.size();
}

bool CPadHub::OnClientMessage(IHubClient* link, const padwire::Message& message) {
    if (const auto* delivery = std::get_if<padwire::ContextDelivery>(&message))
        return OnDelivery(link, *delivery);
    bool ok = false;
    {
        platform::LockGuard guard(m_lock);
        Client* client = FindClient(link);
        if (client == nullptr) return false;
        if (const auto* hello = std::get_if<padwire::Hello>(&message)) {
            ok = OnHello(*client, *hello);
        } else if (!client->welcomed) {
            ok = false;  // nothing counts before the hello
        } else if (const auto* open = std::get_if<padwire::ContextOpen>(&message)) {
            ok = OnOpen(*client, open->record);
            client->driver = client->driver || ok;
        } else if (const auto* update = std::get_if<padwire::ContextUpdate>(&message)) {
            ok = OnUpdate(*client, update->record);
        } else if (const auto* close = std::get_if<padwire::ContextClose>(&message)) {
            OnClose(*client, close->context);
            ok = true;
        } else if (std::holds_alternative<padwire::InfoQuery>(message)) {
            SendInfo(*client);
            ok = true;
        } else if (const auto* cursor = std::get_if<padwire::ContextCursor>(&message)) {
            ok = FindContext(client, cursor->context) != m_order.size();
            if (CPenBeyond* beyond = m_beyond.load(); ok && beyond != nullptr)
                beyond->SetCursor(client, *cursor);
        } else if (std::holds_alternative<padwire::MouseReload>(message)) {
            if (CPenBeyond* beyond = m_beyond.load()) beyond->Reload();
            ok = true;
        } else if (std::holds_alternative<padwire::SettingsChanged>(message)) {
            // The pad's settings, and mouse mode's: `inkslab config set`
            // tells this one message whichever it stored.
            m_followWanted = true;
            if (CPenBeyond* beyond = m_beyond.load()) beyond->ReloadIfChanged();
            ok = true;
        }
        // Anything else is what only the service sends.
        if (ok) SendStatusChanges(m_foreground());
    }
    ApplyRunState();
    return ok;
}

void CPadHub::SendInfo(Client& client) {
    const bool known = static_cast<bool>(m_settings.port);
    padwire::PortState port;
    if (known) port = m_settings.port();
    padwire::Info info;
    info.serviceProcessId = m_settings.serviceProcessId;
    info.portNumber = known ? port.portNumber : m_settings.portNumber;
    info.portOpen = m_wantRun;
    // Present means bytes arrived; without the port's word, until it went.
    info.padPresent = known ? port.report.state == EPortState::kPadAnswers : m_padPresent;
    info.clients = static_cast<std::uint32_t>(m_clients.size());
    info.contexts = static_cast<std::uint32_t>(m_order.size());
    SendTo(&client, info);
    // What follows the info, in the order of the versions that added it.
    if (client.version >= padwire::kPointerVersion) {
        CPenBeyond* beyond = m_beyond.load();
        SendTo(&client, beyond != nullptr ? beyond->Report() : padwire::MouseReport{});
    }
    if (client.version < padwire::kPortStateVersion) return;
    if (!known) {
        port.portNumber = m_settings.portNumber;
        port.report.state = !m_wantRun     ? EPortState::kClosed
                            : m_padPresent ? EPortState::kPadAnswers
                                           : EPortState::kNotOpening;
    }
    SendTo(&client, port);
}

bool CPadHub::OnHello(Client& client, const padwire::Hello& hello) {
    if (client.welcomed) return false;
    const std::uint16_t version = padwire::ChooseVersion(hello.minVersion, hello.maxVersion);
    if (version == 0) return false;
    client.welcomed = true;
    client.version = version;
    SendTo(&client, padwire::Welcome{version, m_settings.serviceProcessId});
    if (version >= padwire::kRingVersion) {
        // Under the lock, so nothing else goes to the client between the
        // offer and the switch.
        const std::string token = client.link->OfferRing();
        padwire::RingOffer offer;
        if (token.size() < offer.token.size())
            std::copy(token.begin(), token.end(), offer.token.begin());
        SendTo(&client, offer);
        if (offer.token[0] != 0) client.link->StartRing();
    }
    return true;
}

bool CPadHub::OnDelivery(IHubClient* link, const padwire::ContextDelivery& delivery) {
    std::uint32_t process = 0;
    {
        platform::LockGuard guard(m_lock);
        Client* client = FindClient(link);
        if (client == nullptr || !client->welcomed || client->version < padwire::kDeliveryVersion)
            return false;
        const std::size_t i = FindContext(client, delivery.context);
        if (i != m_order.size() && m_order[i].delivery)
            return m_order[i].delivery->Update(delivery);
        process = client->processId;
    }
    // Mapping the ring takes a while: the points do not wait behind it.
    std::shared_ptr<CContextDelivery> opened = CContextDelivery::Open(delivery, process);
    platform::LockGuard guard(m_lock);
    Client* client = FindClient(link);
    if (client == nullptr) return false;
    // A ring that cannot be taken leaves the context's points on the channel.
    if (!opened) return true;
    const std::size_t i = FindContext(client, delivery.context);
    if (i != m_order.size()) {
        if (opened->TakeWindow(m_order[i].record.ownerWindow)) {
            opened->SetEnabled(m_order[i].record.enabled);
            m_order[i].delivery = std::move(opened);
        }
        return true;
    }
    auto& pending = client->pending;
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](const auto& p) { return p.first == delivery.context; }),
                  pending.end());
    // No more waiting than the contexts a process may have.
    if (pending.size() >= m_settings.maxContextsPerProcess) return false;
    pending.emplace_back(delivery.context, std::move(opened));
    return true;
}

// A process's contexts count together over all its connections (a process
// the system cannot name counts per connection).
bool CPadHub::Refuse(Client& client, const padwire::ContextRecord& record) {
    const auto own = static_cast<std::size_t>(
        std::count_if(m_order.begin(), m_order.end(), [&client](const Context& c) {
            return c.owner == &client ||
                   (client.processId != 0 && c.owner->processId == client.processId);
        }));
    const bool processFull = own >= m_settings.maxContextsPerProcess;
    if (!processFull && m_order.size() < m_settings.maxContexts) return false;
    // A client of an older version hears of no refusal: it is dropped, as it
    // always was.
    if (client.version < padwire::kPortStateVersion) return true;
    SendTo(&client,
           padwire::ContextRefused{record.context, processFull ? padwire::ERefusal::kProcessFull
                                                               : padwire::ERefusal::kServiceFull});
    return true;
}

bool CPadHub::OnOpen(Client& client, const padwire::ContextRecord& record) {
    if (FindContext(&client, record.context) != m_order.size()) return false;
    if (Refuse(client, record)) return client.version >= padwire::kPortStateVersion;
    m_followWanted = m_followWanted || record.enabled;
    // A new context goes on top: above every context raised before it. One
    // registered again after the service started afresh finds its place.
    // A stamp of 0 stays beneath every other.
    auto newer = [&record](const Context& c) {
        return c.record.raisedAtMs == 0 ||
               (record.raisedAtMs != 0 &&
                static_cast<std::int32_t>(record.raisedAtMs - c.record.raisedAtMs) >= 0);
    };
    const auto at = std::find_if(m_order.begin(), m_order.end(), newer);
    const auto placed = m_order.insert(at, Context{&client, record, 0, false, nullptr});
    placed->record.overlap = padwire::EOverlap::kKeep;
    // The delivery its client gave before the open.
    auto& pending = client.pending;
    const auto given = std::find_if(pending.begin(), pending.end(),
                                    [&](const auto& p) { return p.first == record.context; });
    if (given != pending.end()) {
        if (given->second->TakeWindow(record.ownerWindow)) {
            given->second->SetEnabled(record.enabled);
            placed->delivery = std::move(given->second);
        }
        pending.erase(given);
    }
    return true;
}

bool CPadHub::OnUpdate(Client& client, const padwire::ContextRecord& record) {
    const std::size_t i = FindContext(&client, record.context);
    // A client that can be refused may change a context it has not heard
    // was refused yet; an older one had none refused.
    if (i == m_order.size()) return client.version >= padwire::kPortStateVersion;
    const bool newlyEnabled = record.enabled && !m_order[i].record.enabled;
    m_followWanted = m_followWanted || newlyEnabled;
    Context& c = m_order[i];
    // A window the service may not post to gets the points on the channel.
    if (c.delivery && c.record.ownerWindow != record.ownerWindow &&
        !c.delivery->TakeWindow(record.ownerWindow)) {
        if (m_strokeDelivery == c.delivery) m_strokeDelivery.reset();
        c.delivery.reset();
    }
    if (c.delivery) c.delivery->SetEnabled(record.enabled);
    c.record = record;
    c.record.overlap = padwire::EOverlap::kKeep;
    // A stroke stays with its context while that is disabled, as it does
    // in-process: an application that disables and enables again at each
    // focus change within itself loses none of it.
    // A newly enabled context goes on top, as WTOverlap(TRUE) puts it.
    MoveTo(i, newlyEnabled ? padwire::EOverlap::kTop : record.overlap);
    return true;
}

void CPadHub::OnClose(Client& client, std::uint64_t context) {
    const std::size_t i = FindContext(&client, context);
    if (i == m_order.size()) return;
    if (m_strokeClient == &client && m_strokeContext == context) {
        m_strokeClient = nullptr;
        m_strokeDelivery.reset();
    }
    if (CPenBeyond* beyond = m_beyond.load()) beyond->Forget(&client, context);
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(i));
}

// From A B C, raising index 2 gives C A B. Indexes found earlier are stale afterwards.
void CPadHub::MoveTo(std::size_t index, padwire::EOverlap where) {
    if (where == padwire::EOverlap::kKeep) return;
    Context moved = m_order[index];
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(index));
    if (where == padwire::EOverlap::kTop)
        m_order.insert(m_order.begin(), moved);
    else
        m_order.push_back(moved);
}

void CPadHub::EraseContextsOf(const Client* client) {
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                 [client](const Context& c) { return c.owner == client; }),
                  m_order.end());
}

// The order the pen goes by, as the router weighs it: the foreground
// process's enabled contexts first, then the rest in the shared order. The
// first is on top; an enabled one after it is obscured. Input areas do not
// count, as they do not in one process.
void CPadHub::SendStatusChanges(std::uint32_t foreground) {
    auto first = [foreground](const Context& c) {
        return foreground != 0 && c.owner->processId == foreground && c.record.enabled;
    };
    const auto top = std::find_if(m_order.begin(), m_order.end(), first);
    Context* onTop = top != m_order.end() ? &*top : m_order.empty() ? nullptr : &m_order.front();
    for (Context& c : m_order) {
        const std::uint32_t status =
            &c == onTop ? CXS_ONTOP : (c.record.enabled ? CXS_OBSCURED : 0u);
        if (c.statusSent && c.status == status) continue;
        c.status = status;
        c.statusSent = true;
        SendTo(c.owner, padwire::ContextStatus{c.record.context, status});
    }
}

void CPadHub::SendTo(Client* client, const padwire::Message& message) {
    // A stuck client thus costs one wait for a full channel, not one for each further point.
    if (client->broken) return;
    if (!client->link->Send(message)) {
        // Its own thread sees the broken channel and removes it.
        client->broken = true;
        // The client is not erased here, because callers may be looping over m_clients or m_order.
        client->link->Drop();
    }
}

void CPadHub::ApplyRunState() {
    platform::LockGuard order(m_runLock);
    bool want = false;
    bool follow = false;
    {
        platform::LockGuard guard(m_lock);
        m_wantRun = std::any_of(m_order.begin(), m_order.end(),
                                [](const Context& c) { return c.record.enabled; }) ||
                    (m_beyond.load() != nullptr && m_beyond.load()->WantsPad());
        want = m_wantRun;
        follow = std::exchange(m_followWanted, false);
    }
    // Before the run it may start: a first enable reads the new port too.
    if (follow && m_settings.followSettings) m_settings.followSettings();
    if (want == m_running) return;
    m_running = want;
    if (want)
        m_source.Run();
    else
        m_source.Stop(m_settings.lingerMs);
}

// Beyond the contexts after the point is on its way, outside the lock:
// injecting input takes a while, and neither the clients' messages nor the
// packets are to wait behind it.
void CPadHub::OnPoint(std::unique_ptr<CLine> point, EStrokePoint where) {
    CPenBeyond* beyond = m_beyond.load();
    // What the pen beyond the contexts is told of the point, kept before the
    // point goes to its context's ring.
    CLine kept;
    kept = *point;
    kept.m_time = point->m_time;
    const BeyondTarget target = DeliverPoint(std::move(point), where);
    if (beyond != nullptr)
        beyond->OnPoint(kept, where, target.client, target.routed ? &target.record : nullptr);
}

CPadHub::BeyondTarget CPadHub::DeliverPoint(std::unique_ptr<CLine> point, EStrokePoint where) {
    platform::LockGuard guard(m_lock);
    BeyondTarget target;
    if (where == EStrokePoint::kStrokeStart) {
        m_strokeClient = nullptr;
        m_strokeDelivery.reset();
        // The foreground may have changed since the statuses were last told.
        const std::uint32_t foreground = m_foreground();
        SendStatusChanges(foreground);
        std::vector<HubCandidate> candidates;
        candidates.reserve(m_order.size());
        for (const Context& c : m_order) candidates.push_back({c.owner->processId, c.record});
        const int chosen = candidates.empty() ? -1 : m_router(candidates, *point, foreground);
        if (chosen >= 0 && static_cast<std::size_t>(chosen) < m_order.size()) {
            const Context& c = m_order[static_cast<std::size_t>(chosen)];
            m_strokeClient = c.owner;
            m_strokeContext = c.record.context;
            m_strokeDelivery = c.delivery;
            target.record = c.record;
            target.routed = true;
        }
    }
    target.client = m_strokeClient;
    if (m_strokeClient != nullptr && m_strokeDelivery) {
        Client* client = m_strokeClient;
        // Called within OnPoint, under the lock still.
        const CContextDelivery::Send send = [this, client](const padwire::Message& m)
                                                REQUIRES(m_lock) { SendTo(client, m); };
        // A client that broke its ring's rules is dropped.
        if (!m_strokeDelivery->OnPoint(std::move(point), where, send) && !client->broken) {
            client->broken = true;
            client->link->Drop();
        }
    } else if (m_strokeClient != nullptr) {
        SendPoint(*point, where);
    }
    if (where == EStrokePoint::kStrokeEnd) {
        m_strokeClient = nullptr;
        m_strokeDelivery.reset();
    }
    return target;
}

void CPadHub::SendPoint(const CLine& point, EStrokePoint where) {
    padwire::Point p;
    p.context = m_strokeContext;
    p.x = point.m_x;
    p.y = point.m_y;
    p.width = point.m_width;
    p.speed = point.m_speed;
    p.aux1 = point.m_aux1;
    p.aux2 = point.m_aux2;
    p.time = point.m_time;
    p.where = where;
    SendTo(m_strokeClient, p);
}

void CPadHub::OnPenEvent(EPenEvent event) {
    if (event != EPenEvent::kStrokeCut)
        if (CPenBeyond* beyond = m_beyond.load()) beyond->OnStrokeLost();
    platform::LockGuard guard(m_lock);
    switch (event) {
        case EPenEvent::kStrokeCut:
            // The stroke stays with its context: its further points come as
            // moves once the reading resumes.
            if (m_strokeClient != nullptr && m_strokeDelivery) {
                Client* client = m_strokeClient;
                m_strokeDelivery->OnCut([this, client](const padwire::Message& m)
                                            REQUIRES(m_lock) { SendTo(client, m); });
            } else if (m_strokeClient != nullptr) {
                SendTo(m_strokeClient, padwire::PenEvent{m_strokeContext, event});
            }
            break;
        case EPenEvent::kPadGone:
        case EPenEvent::kPadBack:
            m_padPresent = event == EPenEvent::kPadBack;
            m_strokeClient = nullptr;
            m_strokeDelivery.reset();
            BroadcastPadEvent(event);
            break;
    }
}

// Context 0 marks an event about the pad, not about one context. Clients without a welcome are
// skipped.
void CPadHub::BroadcastPadEvent(EPenEvent event) {
    for (auto& c : m_clients)
        if (c->welcomed) SendTo(c.get(), padwire::PenEvent{0, event});
}

void CPadHub::SetPenBeyond(CPenBeyond* beyond) {
    m_beyond.store(beyond);
    ApplyRunState();
}

bool CPadHub::StaysForSession() {
    CPenBeyond* beyond = m_beyond.load();
    return beyond != nullptr && beyond->WantsPad();
}
