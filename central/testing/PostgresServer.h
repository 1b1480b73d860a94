#pragma once
// A real PostgreSQL 15 server for the tests, made and run by testing/postgres-server.sh: a cluster
// in a fresh folder under /tmp, a Unix socket in that folder and a free port on 127.0.0.1, stopped
// when the test program ends. Connections over the socket are trusted; over TCP they need the
// password, and use TLS when openssl could make the server a certificate.

#include <filesystem>
#include <string>

#include "central/CentralDatabase.h"

namespace kx::test {

class PostgresServer {
  public:
    static constexpr const char* kUser = "kx";
    static constexpr const char* kPassword = "kx-test-password";

    // The server of this test program, started at the first call. When it can't start, running()
    // is false and whyNot() says why.
    static PostgresServer& Shared();

    bool running() const { return running_; }
    const std::string& whyNot() const { return whyNot_; }
    int port() const { return port_; }
    bool tls() const { return tls_; }  // the server offers TLS over TCP
    const std::filesystem::path& socketFolder() const { return folder_; }

    // A new, empty UTF-8 database named `name` (dropped first if it exists).
    void CreateDatabase(const std::string& name) const;
    // Over the socket, trusted: a conninfo of `user` without a password.
    std::string SocketConnInfo(const std::string& database, const std::string& user = kUser) const;
    // Over 127.0.0.1 TCP, with the password.
    CentralTarget TcpTarget(const std::string& database) const;
    // Superuser work on `database` over the socket.
    QueryRows Sql(const std::string& database, const std::string& sql) const;

    // "fast" waits for sessions to end; "immediate" does not.
    void Stop(const std::string& mode);
    void Start();
    // SIGSTOP, then SIGCONT, to the server and every process of it: a server frozen mid-way, its
    // connections open and acknowledged by the kernel but never answered.
    void Freeze() const;
    void Thaw() const;

    PostgresServer(const PostgresServer&) = delete;
    ~PostgresServer();

  private:
    PostgresServer();
    void SignalAll(int signal) const;

    std::filesystem::path folder_;
    int port_ = 0;
    bool running_ = false;
    bool tls_ = false;
    std::string whyNot_;
};

}  // namespace kx::test

// Skips the test, with the reason, when no server could be started. ctest reports a program that
// printed the reason as skipped (SKIP_REGULAR_EXPRESSION).
#define KX_REQUIRE_POSTGRES()                                              \
    do {                                                                   \
        if (!::kx::test::PostgresServer::Shared().running()) {             \
            GTEST_SKIP() << "central database tests skipped: "             \
                         << ::kx::test::PostgresServer::Shared().whyNot(); \
        }                                                                  \
    } while (false)
