// Many WebSocket viewers of /live in one process, cheap enough that the load generator does not
// take the CPU the board is being measured for (the Python viewers needed some 100 µs per
// notice; this needs a few). Used by bench/board_load.py:
//   board_viewers PORT COUNT OFFSET [CA_FILE]
// connects COUNT viewers to 127.0.0.1:PORT from 127.0.0.2..9, prints "ready", reads notices
// (answering pings) until a line arrives on stdin, then prints for each viewer the first arrival of
// each run notice's version, as a JSON list of {"version": seconds on CLOCK_MONOTONIC}. With
// CA_FILE the viewers speak TLS (wss://), and the board's certificate must chain to that authority
// and name 127.0.0.1.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Viewer {
    int fd = -1;
    SSL* tls = nullptr;
    bool upgraded = false;
    std::string in;
    std::map<long long, double> seen;
};

// Whatever has arrived, decrypted when the viewer speaks TLS; false once the board has closed.
bool readAll(Viewer& v, std::string& into) {
    char buf[16384];
    if (v.tls) {
        for (;;) {
            const int n = SSL_read(v.tls, buf, sizeof buf);
            if (n > 0) {
                into.append(buf, std::size_t(n));
                continue;
            }
            const int error = SSL_get_error(v.tls, n);
            return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
        }
    }
    const int fd = v.fd;
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            into.append(buf, std::size_t(n));
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// Sends all of `bytes` (a few, so the socket's buffer takes them at once).
void sendAll(Viewer& v, const std::string& bytes) {
    if (v.tls)
        SSL_write(v.tls, bytes.data(), int(bytes.size()));
    else
        ::send(v.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Takes whole frames off the front of the viewer's input, and answers the board's pings as a
// browser does, lest the heartbeat drop the viewer.
void frames(Viewer& v, double at) {
    std::size_t pos = 0;
    for (;;) {
        if (v.in.size() - pos < 2) break;
        const auto b0 = static_cast<unsigned char>(v.in[pos]);
        std::size_t len = static_cast<unsigned char>(v.in[pos + 1]) & 0x7f;
        std::size_t head = 2;
        if (len == 126) {
            if (v.in.size() - pos < 4) break;
            len = (std::size_t(static_cast<unsigned char>(v.in[pos + 2])) << 8) |
                  static_cast<unsigned char>(v.in[pos + 3]);
            head = 4;
        } else if (len == 127) {
            break;  // notices are small; nothing this big is expected
        }
        if (v.in.size() - pos < head + len) break;
        if ((b0 & 0x0f) == 9 && len <= 125) {
            // A pong with the ping's payload, masked with a key of zeros (which leaves it as is).
            std::string pong{char(0x8a), char(0x80 | len), 0, 0, 0, 0};
            pong += v.in.substr(pos + head, len);
            sendAll(v, pong);
        }
        if ((b0 & 0x0f) == 1) {
            const std::string text = v.in.substr(pos + head, len);
            if (text.find("\"topic\":\"run\"") != std::string::npos ||
                text.find("\"topic\": \"run\"") != std::string::npos) {
                const std::size_t at_v = text.find("\"version\":");
                if (at_v != std::string::npos) {
                    const long long version = std::atoll(text.c_str() + at_v + 10);
                    v.seen.emplace(version, at);
                }
            }
        }
        pos += head + len;
    }
    v.in.erase(0, pos);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: board_viewers PORT COUNT OFFSET [CA_FILE]\n");
        return 2;
    }
    SSL_CTX* tls = nullptr;
    if (argc == 5) {
        tls = SSL_CTX_new(TLS_client_method());
        if (!tls || SSL_CTX_load_verify_locations(tls, argv[4], nullptr) != 1) {
            std::fprintf(stderr, "cannot use %s as the authority\n", argv[4]);
            return 1;
        }
        SSL_CTX_set_verify(tls, SSL_VERIFY_PEER, nullptr);
    }
    const int port = std::atoi(argv[1]);
    const int count = std::atoi(argv[2]);
    const int offset = std::atoi(argv[3]);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    std::vector<Viewer> viewers(static_cast<std::size_t>(count));
    const int ep = epoll_create1(0);
    const std::string handshake =
        "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        Viewer& v = viewers[std::size_t(i)];
        v.fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(0x7f000002u + unsigned((offset + i) % 8));
        ::bind(v.fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(std::uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(v.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            std::fprintf(stderr, "viewer %d: %s\n", i, std::strerror(errno));
            return 1;
        }
        bool sent = false;
        if (tls) {
            // The TLS handshake one viewer after another, blocking: the board's side of it is
            // what a viewer coming back costs, and it is measured apart from the notices.
            v.tls = SSL_new(tls);
            SSL_set_fd(v.tls, v.fd);
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(v.tls), "127.0.0.1");
            if (SSL_connect(v.tls) != 1) {
                std::fprintf(stderr, "viewer %d: TLS handshake failed: ", i);
                ERR_print_errors_fp(stderr);
                return 1;
            }
            sent =
                SSL_write(v.tls, handshake.data(), int(handshake.size())) == int(handshake.size());
        } else {
            sent = ::send(v.fd, handshake.data(), handshake.size(), 0) == ssize_t(handshake.size());
        }
        if (!sent) {
            std::fprintf(stderr, "viewer %d: the upgrade request did not go out\n", i);
            return 1;
        }
        // Reads from here on never block: SSL_read then says it wants more instead.
        ::fcntl(v.fd, F_SETFL, ::fcntl(v.fd, F_GETFL) | O_NONBLOCK);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u32 = std::uint32_t(i);
        epoll_ctl(ep, EPOLL_CTL_ADD, v.fd, &e);
    }
    epoll_event in{};
    in.events = EPOLLIN;
    in.data.u32 = std::uint32_t(-1);
    epoll_ctl(ep, EPOLL_CTL_ADD, 0, &in);

    int upgraded = 0;
    bool ready = false;
    const double deadline = now() + 600;  // bounded, whatever the caller does
    std::vector<epoll_event> events(1024);
    while (now() < deadline) {
        const int n = epoll_wait(ep, events.data(), int(events.size()), 1000);
        const double at = now();
        bool stop = false;
        for (int k = 0; k < n; ++k) {
            if (events[std::size_t(k)].data.u32 == std::uint32_t(-1)) {
                stop = true;
                continue;
            }
            Viewer& v = viewers[events[std::size_t(k)].data.u32];
            const bool open = readAll(v, v.in);
            if (!v.upgraded) {
                const std::size_t end = v.in.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                if (v.in.compare(0, 12, "HTTP/1.1 101") != 0) {
                    std::fprintf(stderr, "no upgrade: %.60s\n", v.in.c_str());
                    return 1;
                }
                v.upgraded = true;
                v.in.erase(0, end + 4);
                ++upgraded;
            }
            frames(v, at);
            if (!open) epoll_ctl(ep, EPOLL_CTL_DEL, v.fd, nullptr);
        }
        if (!ready && upgraded == count) {
            std::printf("ready\n");
            std::fflush(stdout);
            ready = true;
        }
        if (stop) break;
    }
    std::string out = "[";
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        out += i ? ",{" : "{";
        bool first = true;
        for (const auto& [version, at] : viewers[i].seen) {
            char item[64];
            std::snprintf(item, sizeof item, "%s\"%lld\":%.6f", first ? "" : ",", version, at);
            out += item;
            first = false;
        }
        out += "}";
        if (viewers[i].tls) SSL_free(viewers[i].tls);
        ::close(viewers[i].fd);
    }
    out += "]\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
