// The pad service's channel: a client reaches the listening service and both
// directions carry bytes; reads wait no longer than asked and give way at
// once to a shutdown or a closed peer; a peer that never reads cannot hold
// a writer; one instance lock per address. Where the system has rings, what
// the service writes can go through one, with the same promises.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/test_pad_address.h"

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot disturb the limits below. The cast
// cuts off fractions: 99.9 ms gives 99.
long MsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A listener and one connected pair.
class ChannelTest : public ::testing::Test {
protected:
    // One thread plays both sides, so the connect has to succeed before anybody accepts; the
    // listener keeps the client until AcceptChannel takes it. If an assertion fails here,
    // GoogleTest skips the test body but still runs TearDown, with the later handles left null.
    void SetUp() override {
        m_listener = platform::ListenChannel(m_address.c_str());
        ASSERT_NE(m_listener, nullptr);
        m_client = platform::ConnectChannel(m_address.c_str());
        ASSERT_NE(m_client, nullptr);
        m_server = platform::AcceptChannel(m_listener, 5000);
        ASSERT_NE(m_server, nullptr);
    }
    // A test that closes an end itself sets the member to nullptr, so that the same handle is not
    // closed a second time here.
    void TearDown() override {
        platform::CloseChannel(m_client);
        platform::CloseChannel(m_server);
        platform::CloseListener(m_listener);
    }
    // Reads until n bytes came, or a read gives nothing.
    static std::vector<std::uint8_t> ReadAll(platform::Channel c, std::size_t n) {
        std::vector<std::uint8_t> got;
        std::uint8_t buffer[256];
        while (got.size() < n) {
            // A read may give fewer bytes than are missing, hence the loop, or more, as it asks
            // for up to 256. Bytes beyond n are kept, so a caller that compares the whole vector
            // also notices surplus bytes. 0 means that nothing came in 2 seconds, -1 that the
            // channel has ended.
            const int r = platform::ReadChannel(c, buffer, sizeof buffer, 2000);
            if (r <= 0) break;
            got.insert(got.end(), buffer, buffer + r);
        }
        return got;
    }

    CTestPadAddress m_address;
    platform::ChannelListener m_listener = nullptr;
    platform::Channel m_client = nullptr;
    platform::Channel m_server = nullptr;
};

TEST(Channel, NobodyListeningGivesNoChannel) {
    CTestPadAddress address;
    EXPECT_EQ(platform::ConnectChannel(address.c_str()), nullptr);
}

TEST_F(ChannelTest, BytesGoBothWaysAndTheServiceKnowsItsClient) {
    const std::uint8_t hello[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(platform::WriteChannel(m_client, hello, sizeof hello, 1000));
    EXPECT_EQ(ReadAll(m_server, 5), std::vector<std::uint8_t>(hello, hello + 5));
    const std::uint8_t answer[] = {9, 8};
    ASSERT_TRUE(platform::WriteChannel(m_server, answer, sizeof answer, 1000));
    EXPECT_EQ(ReadAll(m_client, 2), std::vector<std::uint8_t>(answer, answer + 2));
    // Both ends live in this test process, so each side must name it as its peer.
    EXPECT_EQ(platform::ChannelPeerProcess(m_server), platform::CurrentProcessId());
    EXPECT_EQ(platform::ChannelPeerProcess(m_client), platform::CurrentProcessId());
}

TEST_F(ChannelTest, AReadWithNothingComingWaitsItsTimeAndGivesZero) {
    std::uint8_t b = 0;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(platform::ReadChannel(m_server, &b, 1, 100), 0);
    // The limit is 90 rather than 100 to leave room for coarse system timers and for the fraction
    // that MsSince cuts off.
    EXPECT_GE(MsSince(start), 90);
    // The channel still works afterwards.
    const std::uint8_t one = 7;
    ASSERT_TRUE(platform::WriteChannel(m_client, &one, 1, 1000));
    EXPECT_EQ(platform::ReadChannel(m_server, &b, 1, 2000), 1);
    EXPECT_EQ(b, 7);
}

TEST_F(ChannelTest, AShutdownWakesAWaitingReadAndEveryLaterCallFails) {
    // 99 is no possible result of a one-byte read, which gives 1, 0 or -1, so the check below
    // cannot pass on a value that was never set.
    std::atomic<int> result{99};
    std::thread reader([&] {
        std::uint8_t b = 0;
        result = platform::ReadChannel(m_server, &b, 1, platform::kWaitForever);
    });
    // Gives the reader time to be inside the read. Should it be slower than that, the shutdown
    // comes first and the read must still give -1, as the later call below does.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::ShutdownChannel(m_server);
    reader.join();
    EXPECT_EQ(result.load(), -1);
    std::uint8_t b = 0;
    // With a wait of 0 an open but silent channel would give 0; -1 shows that the channel itself
    // has ended.
    EXPECT_EQ(platform::ReadChannel(m_server, &b, 1, 0), -1);
    EXPECT_FALSE(platform::WriteChannel(m_server, &b, 1, 100));
}

TEST_F(ChannelTest, APeerThatClosesEndsTheRead) {
    std::atomic<int> result{99};
    std::thread reader([&] {
        std::uint8_t b = 0;
        result = platform::ReadChannel(m_server, &b, 1, platform::kWaitForever);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::CloseChannel(m_client);
    m_client = nullptr;
    reader.join();
    EXPECT_EQ(result.load(), -1);
}

TEST_F(ChannelTest, APeerThatNeverReadsCannotHoldTheWriter) {
    std::vector<std::uint8_t> block(64 * 1024, 0x55);
    // The system's buffers fill up, then a write gives up after its time.
    bool refused = false;
    const Clock::time_point start = Clock::now();
    // At most 2000 blocks of 64 KiB, 125 MiB in all, are offered; the system's buffers are
    // expected to be full long before that. The loop ends at the first write that is refused.
    for (int i = 0; i < 2000 && !refused; ++i)
        refused = !platform::WriteChannel(m_server, block.data(),
                                          static_cast<std::uint32_t>(block.size()), 50);
    EXPECT_TRUE(refused);
    EXPECT_LT(MsSince(start), 30000);
    // Half a block may have gone: the channel is broken from then on.
    std::uint8_t b = 0;
    EXPECT_EQ(platform::ReadChannel(m_server, &b, 1, 0), -1);
}

TEST_F(ChannelTest, SeveralClientsAreAcceptedInTurn) {
    std::vector<platform::Channel> clients;
    std::vector<platform::Channel> served;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(platform::ConnectChannel(m_address.c_str()));
        ASSERT_NE(clients.back(), nullptr) << i;
        // Each client is accepted before the next one connects, so served[i] is the other end of
        // clients[i]. The fixture's own pair stays open meanwhile, which makes five connections on
        // one listener.
        served.push_back(platform::AcceptChannel(m_listener, 5000));
        ASSERT_NE(served.back(), nullptr) << i;
    }
    for (int i = 0; i < 4; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        ASSERT_TRUE(platform::WriteChannel(served[static_cast<std::size_t>(i)], &v, 1, 1000));
    }
    for (int i = 0; i < 4; ++i) {
        // Starts at a value that is not among those sent, 0 to 3. Each client must get its own
        // index, so a mix-up between the connections would show.
        std::uint8_t b = 0xFF;
        EXPECT_EQ(platform::ReadChannel(clients[static_cast<std::size_t>(i)], &b, 1, 2000), 1);
        EXPECT_EQ(b, i);
    }
    for (platform::Channel c : clients) platform::CloseChannel(c);
    for (platform::Channel c : served) platform::CloseChannel(c);
}

#ifndef _WIN32
// POSIX offers no ring: its socket carries everything, as above.
TEST_F(ChannelTest, ThereIsNoRingAndTheSocketCarriesOn) {
    char token[platform::kRingTokenChars];
    EXPECT_FALSE(platform::OfferChannelRing(m_server, token, sizeof token));
    EXPECT_FALSE(platform::JoinChannelRing(m_client, "Local\\inkslab-ring-1-2-3"));
    // Called although no ring was agreed on: it must leave the channel as it was, which the write
    // and read below check.
    platform::StartChannelRing(m_server);
    const std::uint8_t one = 3;
    ASSERT_TRUE(platform::WriteChannel(m_server, &one, 1, 1000));
    EXPECT_EQ(ReadAll(m_client, 1), std::vector<std::uint8_t>(1, 3));
}
#else
// The same pair with what the service writes going through a ring.
class ChannelRingTest : public ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the ring would be set up on null channels.
        if (HasFatalFailure()) return;
        char token[platform::kRingTokenChars];
        // The order matters: the offer makes the token, the client joins with it, and only then
        // does the service start to write into the ring, when somebody is there to read it.
        ASSERT_TRUE(platform::OfferChannelRing(m_server, token, sizeof token));
        ASSERT_TRUE(platform::JoinChannelRing(m_client, token));
        platform::StartChannelRing(m_server);
    }
};

TEST_F(ChannelRingTest, ManyMessagesComeThroughInOrderAndTheClientStillWrites) {
    // More than the ring holds at once, so the writer waits for room too.
    constexpr std::uint32_t kMessages = 3000;
    // 3000 messages of 100 bytes make 300,000 bytes.
    constexpr std::uint32_t kBytes = 100;
    std::thread writer([this] {
        std::vector<std::uint8_t> m(kBytes);
        for (std::uint32_t i = 0; i < kMessages; ++i) {
            // Byte j of message i is i + j, cut to 8 bits. Byte 250 of the stream is byte 50 of
            // message 2, so it must be 52; the check below works this out again from the position
            // alone.
            for (std::uint32_t j = 0; j < kBytes; ++j) m[j] = static_cast<std::uint8_t>(i + j);
            // A write that fails ends the thread early. ReadAll then stops after its 2 seconds of
            // silence and the size check reports it.
            if (!platform::WriteChannel(m_server, m.data(), kBytes, 5000)) return;
        }
    });
    // Read before the join: the writer needs room to finish, and joining first would leave it
    // waiting until its write timed out.
    const std::vector<std::uint8_t> got = ReadAll(m_client, kMessages * kBytes);
    writer.join();
    ASSERT_EQ(got.size(), kMessages * kBytes);
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < got.size(); ++i)
        wrong += got[i] != static_cast<std::uint8_t>(i / kBytes + i % kBytes);
    EXPECT_EQ(wrong, 0u);
    const std::uint8_t hello[] = {1, 2, 3};
    // The ring carries only what the service writes; the client's direction must go on working
    // beside it.
    ASSERT_TRUE(platform::WriteChannel(m_client, hello, sizeof hello, 1000));
    EXPECT_EQ(ReadAll(m_server, 3), std::vector<std::uint8_t>(hello, hello + 3));
}

// The fixture's waiting and shutdown tests read at the service's end; here the client's end is
// read, where the bytes come from the ring.
TEST_F(ChannelRingTest, AClientsReadWaitsItsTimeAndGivesWayToAShutdown) {
    std::uint8_t b = 0;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(platform::ReadChannel(m_client, &b, 1, 100), 0);
    EXPECT_GE(MsSince(start), 90);
    std::atomic<int> result{99};
    std::thread reader([&] {
        std::uint8_t r = 0;
        result = platform::ReadChannel(m_client, &r, 1, platform::kWaitForever);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::ShutdownChannel(m_client);
    reader.join();
    EXPECT_EQ(result.load(), -1);
}

TEST_F(ChannelRingTest, TheServiceGoingEndsTheClientsReadAfterWhatItWrote) {
    const std::uint8_t last[] = {4, 5, 6};
    ASSERT_TRUE(platform::WriteChannel(m_server, last, sizeof last, 1000));
    // Closed before the client has read anything: the three bytes must outlive the service's end,
    // and only after them may the read report -1.
    platform::CloseChannel(m_server);
    m_server = nullptr;
    EXPECT_EQ(ReadAll(m_client, 3), std::vector<std::uint8_t>(last, last + 3));
    std::uint8_t b = 0;
    EXPECT_EQ(platform::ReadChannel(m_client, &b, 1, 5000), -1);
}

TEST_F(ChannelRingTest, AClientThatNeverReadsCannotHoldTheService) {
    std::vector<std::uint8_t> block(1000, 0x55);
    bool refused = false;
    const Clock::time_point start = Clock::now();
    // At most 1,000,000 bytes are offered, and a single refusal after 50 ms ends the loop.
    for (int i = 0; i < 1000 && !refused; ++i)
        refused = !platform::WriteChannel(m_server, block.data(),
                                          static_cast<std::uint32_t>(block.size()), 50);
    EXPECT_TRUE(refused);
    EXPECT_LT(MsSince(start), 5000);
    std::uint8_t b = 0;
    EXPECT_EQ(platform::ReadChannel(m_server, &b, 1, 0), -1);
}

// Uses the plain pair, for which no ring was offered, so the byte at the end has to arrive in the
// ordinary way after all the refused joins.
TEST_F(ChannelTest, AClientJoinsNoRingButOneOfOurs) {
    // Names of another form, and one of ours that nobody made.
    for (const char* token : {"", "Local\\inkslab-ring-", "Global\\inkslab-ring-1-2-3",
                              "Local\\inkslab-ring-1-2-3\\..\\x", "Local\\inkslab-ring-9-9-9"})
        EXPECT_FALSE(platform::JoinChannelRing(m_client, token)) << token;
    // The channel itself is as it was.
    const std::uint8_t one = 3;
    ASSERT_TRUE(platform::WriteChannel(m_server, &one, 1, 1000));
    EXPECT_EQ(ReadAll(m_client, 1), std::vector<std::uint8_t>(1, 3));
}

#endif

TEST(Channel, AcceptWithNobodyComingGivesNothingInTime) {
    CTestPadAddress address;
    platform::ChannelListener listener = platform::ListenChannel(address.c_str());
    ASSERT_NE(listener, nullptr);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(platform::AcceptChannel(listener, 100), nullptr);
    EXPECT_GE(MsSince(start), 90);
    platform::CloseListener(listener);
}

// A wait without end gives way to a wake-up from another thread; a wake-up
// that comes first ends the next wait, once; a client is still accepted.
// The waits are the listening thread's own, as the service's loop is.
TEST(Channel, AWakeUpEndsAnAcceptThatWouldWaitForever) {
    CTestPadAddress address;
    platform::ChannelListener listener = platform::ListenChannel(address.c_str());
    ASSERT_NE(listener, nullptr);
    std::atomic<bool> woken{false};
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Set before the wake-up, so an accept that the waker ended must find it true. An accept
        // that came back by itself at once would find it false.
        woken = true;
        platform::WakeAcceptChannel(listener);
    });
    EXPECT_EQ(platform::AcceptChannel(listener, platform::kWaitForever), nullptr);
    EXPECT_TRUE(woken.load());
    waker.join();
    // Nobody is waiting now, so this wake-up has to be kept for the next accept, which would
    // otherwise never return.
    platform::WakeAcceptChannel(listener);
    EXPECT_EQ(platform::AcceptChannel(listener, platform::kWaitForever), nullptr);
    platform::Channel client = platform::ConnectChannel(address.c_str());
    ASSERT_NE(client, nullptr);
    // Shows that the kept wake-up was used up: if it were still there, this accept would give
    // nullptr instead of the client.
    platform::Channel served = platform::AcceptChannel(listener, 5000);
    EXPECT_NE(served, nullptr);
    platform::CloseChannel(served);
    platform::CloseChannel(client);
    platform::CloseListener(listener);
}

TEST(InstanceLock, OneHolderPerAddress) {
    CTestPadAddress address;
    platform::InstanceLock first = platform::TakeInstanceLock(address.c_str());
    ASSERT_NE(first, nullptr);
    // The second attempt is refused at once with nullptr rather than waiting, even though the same
    // process holds the lock. After the release the address can be taken again.
    EXPECT_EQ(platform::TakeInstanceLock(address.c_str()), nullptr);
    platform::ReleaseInstanceLock(first);
    platform::InstanceLock again = platform::TakeInstanceLock(address.c_str());
    EXPECT_NE(again, nullptr);
    platform::ReleaseInstanceLock(again);
}

TEST(PadServiceAddress, IsMadeForThisSession) {
    char address[platform::kAddressChars];
    ASSERT_TRUE(platform::PadServiceAddress(address, sizeof address));
    EXPECT_NE(std::string(address).find("inkslab-pad"), std::string::npos);
    // Too small a buffer is refused, never cut short.
    char tiny[8];
    // The name "inkslab-pad" alone has 11 characters, so no address that contains it fits into 8.
    EXPECT_FALSE(platform::PadServiceAddress(tiny, sizeof tiny));
}

}  // namespace
