#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmo::test
{
// A tiny HTTP/1.1 server on 127.0.0.1 (a free port) for tests of code that fetches a web address. Each request is
// answered by the handler, one at a time, and the connection is closed. It stops when destroyed.
//     LoopbackHttpServer server ([] (const juce::String& path) { return LoopbackHttpServer::json ("{}"); });
//     fetch (server.url ("/doc"));
class LoopbackHttpServer
{
public:
    struct Response
    {
        int status = 200;
        juce::String contentType = "application/json";
        juce::MemoryBlock body;
        juce::StringPairArray headers; // extra header lines, e.g. Location
        bool neverAnswer = false;      // accept and read the request, then say nothing until the server stops
    };
    using Handler = std::function<Response (const juce::String& path)>;

    static Response json (const juce::String& text, int status = 200);
    static Response redirectTo (const juce::String& location);

    explicit LoopbackHttpServer (Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer (const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator= (const LoopbackHttpServer&) = delete;

    bool isListening() const { return listener >= 0; }
    int port() const { return boundPort; }
    juce::String url (const juce::String& path) const;
    // The paths asked for so far, in order.
    juce::StringArray requestedPaths() const;

private:
    void serve();
    void answer (int connection);

    Handler handler;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex pathsLock;
    juce::StringArray paths;
    std::vector<int> heldConnections;
    std::thread thread;
};
} // namespace velmo::test
