/*
 * Runs one real PostgreSQL cluster for the whole test program by calling a bash script with a step
 * name ("init", "start", "stop") and its arguments. The constructor makes a temporary folder, runs
 * "init" with the folder and password, turns TLS on when the folder then holds server.crt, picks a
 * free loopback port and calls Start. Every failure leaves running_ false and keeps the script's
 * last output line in whyNot_. The destructor stops a running server at once and deletes the
 * folder. Freeze and Thaw signal the postmaster and its direct children through /proc, and the
 * helpers build socket or TCP connections to the cluster.
 */
#include "PostgresServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace kx::test {
namespace {

namespace fs = std::filesystem;

// Binding to port 0 of the zeroed address makes the kernel choose a free port, and getsockname
// reads it back. The socket is then closed so the server can bind that port itself.
int FreeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    bind(s, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    close(s);
    return ntohs(address.sin_port);
}

// Runs a step of the server script (testing/postgres-server.sh); its exit status and output.
std::pair<int, std::string> RunScript(const std::string& arguments) {
    // Only the script path is quoted. The arguments stay unquoted so the shell splits them at
    // spaces, which turns "-c fsync=off" into separate words. 2>&1 puts the script's error text
    // into the captured output.
    const std::string command = "bash '" KX_POSTGRES_SCRIPT "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, "can't run " KX_POSTGRES_SCRIPT};
    }
    std::string output;
    char buffer[4096];
    // fread returns 0 at end of file, which ends the loop. Each chunk is appended by its byte
    // count, not up to a NUL.
    while (const size_t read = fread(buffer, 1, sizeof(buffer), pipe)) {
        output.append(buffer, read);
    }
    const int status = pclose(pipe);
    // A script killed by a signal maps to -1, the same status as a failed popen.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Trailing newlines go first, so "x\nfailed\n\n" gives "failed", not "". With no newline left,
// rfind gives npos and npos + 1 wraps to 0, which returns the whole text.
std::string LastLine(std::string text) {
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text.substr(text.rfind('\n') + 1);
}

}  // namespace

// The function-local static is built at the first call and destroyed at program exit. Its
// destructor stops the server then.
PostgresServer& PostgresServer::Shared() {
    static PostgresServer server;
    return server;
}

PostgresServer::PostgresServer() {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/kx-postgres-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        whyNot_ = "no temporary folder";
        return;
    }
    folder_ = pattern;
    // folder_ is already set at this point, so even after a failed init the destructor deletes the
    // folder.
    if (const auto [status, output] = RunScript("init " + folder_.string() + " " + kPassword);
        status != 0) {
        whyNot_ = LastLine(output);
        return;
    }
    tls_ = fs::exists(folder_ / "server.crt");
    // The port is chosen once, so a Start after a Stop listens on the same port again.
    port_ = FreeLoopbackPort();
    Start();
}

PostgresServer::~PostgresServer() {
    if (running_) {
        Stop("immediate");
    }
    if (!folder_.empty()) {
        std::error_code error;
        // The error_code overload reports failure instead of throwing out of the destructor.
        fs::remove_all(folder_, error);
    }
}

void PostgresServer::Start() {
    // No fsync: the tests don't pull the power.
    std::string options = "-c fsync=off -c max_connections=300";
    if (tls_) {
        options += " -c ssl=on -c ssl_cert_file=" + (folder_ / "server.crt").string() +
                   " -c ssl_key_file=" + (folder_ / "server.key").string();
    }
    const auto [status, output] =
        RunScript("start " + folder_.string() + " " + std::to_string(port_) + " " + options);
    // whyNot_ keeps the reason from the last failed start and is not cleared after a later
    // success.
    running_ = status == 0;
    if (!running_) {
        whyNot_ = LastLine(output);
    }
}

void PostgresServer::Stop(const std::string& mode) {
    // The script's status is ignored: the server counts as stopped whatever the script answered.
    RunScript("stop " + folder_.string() + " " + mode);
    running_ = false;
}

void PostgresServer::SignalAll(int signal) const {
    pid_t server = 0;
    // The first line of postmaster.pid holds the postmaster's process id, and >> reads just that
    // number.
    std::ifstream(folder_ / "data" / "postmaster.pid") >> server;
    kill(server, signal);
    // Entries of /proc that are not processes have no readable stat, so the line stays empty,
    // holds no ')' and is skipped.
    for (const auto& process : fs::directory_iterator("/proc")) {
        std::ifstream stat(process.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        // Only direct children are signalled. PostgreSQL's backends and helper processes are
        // children of the postmaster.
        if (parent == server) {
            kill(std::stoi(process.path().filename().string()), signal);
        }
    }
}

void PostgresServer::Freeze() const {
    SignalAll(SIGSTOP);
}

void PostgresServer::Thaw() const {
    SignalAll(SIGCONT);
}

std::string PostgresServer::SocketConnInfo(const std::string& database,
                                           const std::string& user) const {
    // A host that is a folder path makes libpq use the Unix socket in that folder instead of TCP.
    return "host=" + folder_.string() + " port=" + std::to_string(port_) + " dbname=" + database +
           " user=" + user;
}

CentralTarget PostgresServer::TcpTarget(const std::string& database) const {
    // Tests rely on this order: parameters[1] is the port and the last entry is the password.
    return {{{"host", "127.0.0.1"},
             {"port", std::to_string(port_)},
             {"dbname", database},
             {"user", kUser},
             {"password", kPassword}}};
}

QueryRows PostgresServer::Sql(const std::string& database, const std::string& sql) const {
    // Opens a new socket connection for each call, as kUser.
    const CentralDatabase db(TargetFromConnInfo(SocketConnInfo(database)), "kx tests");
    return db.Query(sql);
}

void PostgresServer::CreateDatabase(const std::string& name) const {
    const CentralDatabase db(TargetFromConnInfo(SocketConnInfo("postgres")), "kx tests");
    // WITH (FORCE) ends sessions still connected to the old database, which a plain DROP would
    // wait on or fail for. template0 lets the new database be UTF8 whatever template1's encoding
    // is.
    db.Execute("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
    db.Execute("CREATE DATABASE \"" + name + "\" ENCODING 'UTF8' TEMPLATE template0");
}

}  // namespace kx::test
