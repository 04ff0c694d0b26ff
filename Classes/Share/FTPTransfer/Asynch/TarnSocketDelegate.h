#pragma once

#include "Classes/Share/FTPTransfer/Asynch/TarnSocketError.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TarnSocket;

// What a TarnSocket tells its delegate. Every callback is optional; the defaults do what a
// delegate that does not answer it would get.
class TarnSocketDelegate {
public:
    virtual ~TarnSocketDelegate() = default;
    // The delegate must keep `newSocket`: the listener does not.
    virtual void onSocketDidAcceptNewSocket(TarnSocket& socket, std::shared_ptr<TarnSocket> newSocket)
    {
        (void)socket;
        (void)newSocket;
    }
    // Answering false cancels the connection.
    virtual bool onSocketWillConnect(TarnSocket& socket)
    {
        (void)socket;
        return true;
    }
    virtual void onSocketDidConnectToHostPort(TarnSocket& socket, const std::string& host, std::uint16_t port)
    {
        (void)socket;
        (void)host;
        (void)port;
    }
    // The data is valid only during the call.
    virtual void onSocketDidReadDataWithTag(TarnSocket& socket, std::string_view data, long tag)
    {
        (void)socket;
        (void)data;
        (void)tag;
    }
    virtual void onSocketDidWriteDataWithTag(TarnSocket& socket, long tag)
    {
        (void)socket;
        (void)tag;
    }
    // Answering false keeps the socket open after the peer stopped sending.
    virtual bool onReadStreamEnded(TarnSocket& socket)
    {
        (void)socket;
        return true;
    }
    // `error` is null at a clean end of input.
    virtual void onSocketWillDisconnectWithError(TarnSocket& socket, const TarnSocketError* error)
    {
        (void)socket;
        (void)error;
    }
    virtual void onSocketDidDisconnect(TarnSocket& socket) { (void)socket; }
};
