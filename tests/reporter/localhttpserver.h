#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

// A minimal HTTP/1.1 server on 127.0.0.1 for the mail client's tests: keeps every request
// and answers with a fixed status and body, or with a Basic challenge while a request
// carries no credentials.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };
    struct Part
    {
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    bool challenge = false; // answer 401 until an Authorization header comes
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray responseBody = R"({"id":"<1@test>","message":"Queued. Thank you."})";

    QList<Request> requests;

    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // The parts of a multipart/form-data request, in order.
    static QList<Part> parts(const Request& request)
    {
        QList<Part> result;
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("boundary=\"?([^\";]+)\"?"))
                .match(QString::fromLatin1(request.headers.value("content-type")));
        if (!match.hasMatch())
            return result;
        const QByteArray delimiter = "--" + match.captured(1).toLatin1();
        int at = request.body.indexOf(delimiter);
        while (at >= 0) {
            const int start = at + delimiter.size();
            if (request.body.mid(start, 2) == "--")
                break;
            const int next = request.body.indexOf("\r\n" + delimiter, start);
            if (next < 0)
                break;
            const QByteArray chunk = request.body.mid(start + 2, next - start - 2);
            const int split = chunk.indexOf("\r\n\r\n");
            Part part;
            for (const QByteArray& line : chunk.left(split).split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0)
                    part.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            part.body = chunk.mid(split + 4);
            result.append(part);
            at = next + 2;
        }
        return result;
    }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const int headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
            }
            const int length = request.headers.value("content-length").toInt();
            if (buffer.size() < headerEnd + 4 + length)
                return;
            request.body = buffer.mid(headerEnd + 4, length);
            buffer.remove(0, headerEnd + 4 + length);
            requests.append(request);
            answer(socket, request);
        }
    }

    void answer(QTcpSocket* socket, const Request& request)
    {
        QByteArray response;
        if (challenge && !request.headers.contains("authorization")) {
            response = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"api\"\r\n"
                       "Content-Length: 0\r\n\r\n";
        } else {
            response = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType +
                       "\r\nContent-Length: " + QByteArray::number(responseBody.size()) + "\r\n\r\n" +
                       responseBody;
        }
        socket->write(response);
    }

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};
