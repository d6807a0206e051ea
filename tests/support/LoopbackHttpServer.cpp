/*
 * Serves HTTP over a loopback socket from one background thread. The constructor binds the
 * listener and starts the thread in serve, which accepts one connection at a time and passes it to
 * answer; that reads the request head, records the path, calls the handler and writes its
 * response. The stopping flag ends both loops, and the recorded paths are shared with the test's
 * thread under a mutex.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmo::test
{
namespace
{
// Poll gives 0 on a timeout and a negative number on an error; both count as not readable, so
// callers simply try again after checking their own end conditions.
bool waitReadable (int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll (&p, 1, timeoutMs) > 0 && (p.revents & POLLIN) != 0;
}

// Sends everything unless the peer has gone; never raises SIGPIPE.
void sendAll (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        // One send may take only part of the data, hence the loop. The send timeout set in serve
        // also ends here as a failed send, and the rest is dropped.
        const auto sent = ::send (fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        bytes += sent;
        size -= (size_t) sent;
    }
}

const char* reasonFor (int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}
} // namespace

LoopbackHttpServer::Response LoopbackHttpServer::json (const juce::String& text, int status)
{
    Response response;
    response.status = status;
    // The byte count leaves out the terminating zero, so Content-Length matches the text exactly.
    response.body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::redirectTo (const juce::String& location)
{
    Response response;
    response.status = 302;
    response.headers.set ("Location", location);
    return response;
}

LoopbackHttpServer::LoopbackHttpServer (Handler h) : handler (std::move (h))
{
    listener = ::socket (AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
    address.sin_port = 0;
    socklen_t length = sizeof (address);
    if (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 ||
        ::listen (listener, 8) != 0 || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        ::close (listener);
        // With -1 isListening is false, no thread starts and the destructor has nothing to close.
        listener = -1;
        return;
    }
    boundPort = ntohs (address.sin_port);
    thread = std::thread ([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The flag comes first or the join would never return. The held connections are closed after
    // the join because the server thread fills that list without a lock.
    stopping = true;
    if (thread.joinable())
        thread.join();
    for (int connection : heldConnections)
        ::close (connection);
    if (listener >= 0)
        ::close (listener);
}

juce::String LoopbackHttpServer::url (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (boundPort) + path;
}

juce::StringArray LoopbackHttpServer::requestedPaths() const
{
    std::lock_guard<std::mutex> lock (pathsLock);
    return paths;
}

void LoopbackHttpServer::serve()
{
    while (!stopping)
    {
        if (!waitReadable (listener, 20))
            continue;
        const int connection = ::accept (listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        // A client that stops reading must not hold the server up for long.
        timeval sendLimit{2, 0};
        ::setsockopt (connection, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof (sendLimit));
        answer (connection);
    }
}

void LoopbackHttpServer::answer (int connection)
{
    // The request line and headers; a body is never expected.
    std::string request;
    char buffer[2048];
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    // A blank line ends the headers. A request cut short still goes on to the handler, perhaps
    // with an empty path.
    while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 16384 && !stopping &&
           juce::Time::getMillisecondCounter() < deadline)
    {
        if (!waitReadable (connection, 20))
            continue;
        const auto got = ::recv (connection, buffer, sizeof (buffer), 0);
        if (got <= 0)
            break;
        request.append (buffer, (size_t) got);
    }

    const auto requestLine = juce::String (request).upToFirstOccurrenceOf ("\r\n", false, false);
    // "GET /doc?x=1 HTTP/1.1" gives "/doc?x=1": the query stays in the path.
    const auto path = requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    {
        // The path is recorded before any answer is sent, and the lock is released before the
        // handler runs, so a handler may call requestedPaths itself.
        std::lock_guard<std::mutex> lock (pathsLock);
        paths.add (path);
    }

    const auto response = handler (path);
    if (response.neverAnswer)
    {
        heldConnections.push_back (connection);
        return;
    }

    juce::String head;
    head << "HTTP/1.1 " << response.status << " " << reasonFor (response.status) << "\r\n"
         << "Content-Type: " << response.contentType << "\r\n"
         << "Content-Length: " << (juce::int64) response.body.getSize() << "\r\n"
         << "Connection: close\r\n";
    for (const auto& key : response.headers.getAllKeys())
        head << key << ": " << response.headers[key] << "\r\n";
    head << "\r\n";
    sendAll (connection, head.toRawUTF8(), head.getNumBytesAsUTF8());
    sendAll (connection, response.body.getData(), response.body.getSize());
    ::shutdown (connection, SHUT_WR);
    ::close (connection);
}
} // namespace velmo::test
