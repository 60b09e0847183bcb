// Stand-in for the USB bridge program. Serves the pipe named by RAVO_FAKE_BRIDGE_PIPE:
// answers each "r" with the next RAVO_FAKE_BRIDGE_CHUNK bytes (default 64) of the file
// RAVO_FAKE_BRIDGE_DATA (a length of 0 when all is sent), appends every "w" block to
// the file RAVO_FAKE_BRIDGE_LOG, and on "q" appends "<quit>" there and ends. Like a
// collector, it sends nothing past the end of a frame ("," CR LF) until an answer ("w")
// has come back for that frame.
#include <QByteArray>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <cstdint>

namespace {

bool readExactly(QLocalSocket& s, char* out, qint64 n) {
    qint64 got = 0;
    while (got < n) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(30000))
            return false;
        const qint64 r = s.read(out + got, n - got);
        if (r < 0)
            return false;
        got += r;
    }
    return true;
}

void append(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::Append))
        f.write(bytes);
}

}  // namespace

int main() {
    const QString name = qEnvironmentVariable("RAVO_FAKE_BRIDGE_PIPE", QStringLiteral("kestpipe"));
    const QString log = qEnvironmentVariable("RAVO_FAKE_BRIDGE_LOG");
    const int chunk = qEnvironmentVariableIntValue("RAVO_FAKE_BRIDGE_CHUNK") > 0
                          ? qEnvironmentVariableIntValue("RAVO_FAKE_BRIDGE_CHUNK")
                          : 64;
    QByteArray data;
    QFile in(qEnvironmentVariable("RAVO_FAKE_BRIDGE_DATA"));
    if (in.open(QIODevice::ReadOnly))
        data = in.readAll();

    QLocalServer::removeServer(name);
    QLocalServer server;
    if (!server.listen(name) || !server.waitForNewConnection(30000))
        return 2;
    QLocalSocket* s = server.nextPendingConnection();
    qsizetype sent = 0;
    bool waiting = false;  // a frame went out and its answer has not come back
    char command = 0;
    while (readExactly(*s, &command, 1)) {
        if (command == 'r') {
            qsizetype take = waiting ? 0 : std::min<qsizetype>(chunk, data.size() - sent);
            // The next frame end not yet sent, which may begin in an earlier answer.
            qsizetype end = data.indexOf(",\r\n", std::max<qsizetype>(0, sent - 2));
            while (end >= 0 && end + 3 <= sent)
                end = data.indexOf(",\r\n", end + 1);
            if (take > 0 && end >= 0 && end + 3 <= sent + take) {
                take = end + 3 - sent;
                waiting = true;
            }
            const QByteArray piece = data.mid(sent, take);
            sent += piece.size();
            const std::uint32_t n = std::uint32_t(piece.size());
            const char head[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
            s->write(head, 4);
            s->write(piece);
            s->waitForBytesWritten(30000);
        } else if (command == 'w') {
            char head[4];
            if (!readExactly(*s, head, 4))
                return 3;
            std::uint32_t n = 0;
            for (int i = 0; i < 4; ++i)
                n |= std::uint32_t(static_cast<unsigned char>(head[i])) << (8 * i);
            QByteArray block(qsizetype(n), '\0');
            if (!readExactly(*s, block.data(), n))
                return 3;
            append(log, block);
            waiting = false;
        } else if (command == 'q') {
            append(log, "<quit>");
            return 0;
        }
    }
    return 1;
}
