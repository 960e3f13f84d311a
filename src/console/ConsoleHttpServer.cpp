/*
 * Passes each parsed request to the one handler and writes its reply back in a fixed order:
 * status, common headers, the reply's own headers, body. The handler returns the whole reply
 * before anything is written, so its length is known for Content-Length and a slow handler holds
 * up this thread.
 */
#include "console/ConsoleHttpServer.h"

#include <QHttpServerRequest>

ConsoleHttpServer::ConsoleHttpServer(Handler handler, QObject* parent)
    : QAbstractHttpServer(parent), handler_(std::move(handler)) {}

bool ConsoleHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    Reply reply = handler_(request);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(reply.status);
    responder.writeHeader("Content-Type", reply.type);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    // Nothing of the console is to be framed, sniffed or fetched from elsewhere.
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Content-Security-Policy", "default-src 'self'; img-src 'self'; "
                                                     "frame-ancestors 'none'; base-uri 'none'");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    for (const auto& [name, value] : reply.headers) {
        responder.writeHeader(name, value);
    }
    responder.writeBody(reply.body);
    // True tells Qt that the request is dealt with; false would send it on to missingHandler.
    return true;
}

void ConsoleHttpServer::missingHandler(const QHttpServerRequest&, QTcpSocket*) {
    // Never reached: every request is handled.
}
