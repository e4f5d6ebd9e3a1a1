// Fakes around the pad service's hub: a client that records what it is
// sent, a point source that counts its requests, and a router that records
// what it was asked and answers as the test says.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pad-service/pad_hub.h"

class CRecordingClient : public IHubClient {
public:
    bool Send(const padwire::Message& message) override {
        if (m_refuse) return false;
        m_sent.push_back(message);
        return true;
    }
    void Drop() override { ++m_drops; }
    std::string OfferRing() override {
        ++m_offers;
        return m_ringToken;
    }
    void StartRing() override { m_ringStartedAfter.push_back(m_sent.size()); }

    template <typename T>
    std::vector<T> All() const {
        std::vector<T> out;
        for (const auto& m : m_sent)
            if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
        return out;
    }

    std::vector<padwire::Message> m_sent;
    bool m_refuse = false;
    int m_drops = 0;
    // The ring this client is offered (none when empty), how often one was
    // asked for, and how many messages had been sent at each start.
    std::string m_ringToken;
    int m_offers = 0;
    std::vector<std::size_t> m_ringStartedAfter;
};

class CCountingSource : public IPointSource {
public:
    EStart Start(IPointSink*) override {
        m_started = true;
        return EStart::kStarted;
    }
    bool Started() override { return m_started; }
    void Run() override { ++m_runs; }
    void Stop(std::uint32_t lingerMs) override {
        ++m_stops;
        m_lastLingerMs = lingerMs;
    }
    void End() override { m_started = false; }

    bool m_started = false;
    int m_runs = 0;
    int m_stops = 0;
    std::uint32_t m_lastLingerMs = 0;
};

struct RouterCall {
    std::vector<HubCandidate> candidates;
    std::int32_t x;
    std::int32_t y;
    std::uint32_t foreground;
};

class CRecordingRouter {
public:
    HubRouter Router() {
        return [this](const std::vector<HubCandidate>& c, const CLine& p, std::uint32_t fg) {
            m_calls.push_back({c, p.m_x, p.m_y, fg});
            if (m_choose) return m_choose(c);
            for (std::size_t i = 0; i < c.size(); ++i)
                if (c[i].record.enabled) return static_cast<int>(i);
            return -1;
        };
    }
    std::vector<RouterCall> m_calls;
    // Picks the index; the topmost enabled one when unset.
    std::function<int(const std::vector<HubCandidate>&)> m_choose;
};
