#include "PostgresServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kx::test {
namespace {

namespace fs = std::filesystem;

const fs::path kBin = "/usr/lib/postgresql/15/bin";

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

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

PostgresServer& PostgresServer::Shared() {
    static PostgresServer server;
    return server;
}

PostgresServer::PostgresServer() {
    if (!fs::exists(kBin / "initdb")) {
        whyNot_ = kBin.string() + "/initdb is missing (install Debian's postgresql package)";
        return;
    }
    char pattern[] = "/tmp/kx-postgres-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        whyNot_ = "no temporary folder";
        return;
    }
    folder_ = pattern;
    asPostgres_ = geteuid() == 0;
    if (asPostgres_) {
        const passwd* user = getpwnam("postgres");
        if (user == nullptr) {
            whyNot_ = "running as root and there is no system user postgres to run the server";
            return;
        }
        if (chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            whyNot_ = "can't give " + folder_.string() + " to the user postgres";
            return;
        }
    }
    std::ofstream(folder_ / "password") << kPassword << '\n';
    fs::permissions(folder_ / "password",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Trust on the socket, a password over TCP; no fsync: the tests don't pull the power.
    const int status =
        RunAsServerUser((kBin / "initdb").string() + " -D " + Quoted((folder_ / "data").string()) +
                        " -U " + kUser + " --pwfile=" + Quoted((folder_ / "password").string()) +
                        " --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C -N > " +
                        Quoted((folder_ / "initdb.log").string()) + " 2>&1");
    if (status != 0) {
        whyNot_ = "initdb failed; see " + (folder_ / "initdb.log").string();
        return;
    }
    // A certificate of its own, so that connections over TCP can use TLS.
    tls_ = RunAsServerUser(
               "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
               "-nodes -days 2 -subj /CN=127.0.0.1 -keyout " +
               Quoted((folder_ / "server.key").string()) + " -out " +
               Quoted((folder_ / "server.crt").string()) + " > /dev/null 2>&1") == 0;
    port_ = FreeLoopbackPort();
    Start();
}

PostgresServer::~PostgresServer() {
    if (running_) {
        Stop("immediate");
    }
    if (!folder_.empty()) {
        std::error_code error;
        fs::remove_all(folder_, error);
    }
}

int PostgresServer::RunAsServerUser(const std::string& commandLine) const {
    const std::string command =
        asPostgres_ ? "runuser -u postgres -- sh -c " + Quoted(commandLine) : commandLine;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PostgresServer::Start() {
    std::string options = "-p " + std::to_string(port_) + " -k " + folder_.string() +
                          " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=300";
    if (tls_) {
        options += " -c ssl=on -c ssl_cert_file=" + (folder_ / "server.crt").string() +
                   " -c ssl_key_file=" + (folder_ / "server.key").string();
    }
    const int status =
        RunAsServerUser((kBin / "pg_ctl").string() + " -D " + (folder_ / "data").string() + " -l " +
                        (folder_ / "server.log").string() + " -w -t 60 -o \"" + options +
                        "\" start > /dev/null 2>&1");
    running_ = status == 0;
    if (!running_) {
        whyNot_ = "the server did not start; see " + (folder_ / "server.log").string();
    }
}

void PostgresServer::Stop(const std::string& mode) {
    RunAsServerUser((kBin / "pg_ctl").string() + " -D " + (folder_ / "data").string() + " -m " +
                    mode + " -w stop > /dev/null 2>&1");
    running_ = false;
}

void PostgresServer::SignalAll(int signal) const {
    pid_t server = 0;
    std::ifstream(folder_ / "data" / "postmaster.pid") >> server;
    kill(server, signal);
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

std::string PostgresServer::SocketConnInfo(const std::string& database) const {
    return "host=" + folder_.string() + " port=" + std::to_string(port_) + " dbname=" + database +
           " user=" + kUser;
}

CentralTarget PostgresServer::TcpTarget(const std::string& database) const {
    return {{{"host", "127.0.0.1"},
             {"port", std::to_string(port_)},
             {"dbname", database},
             {"user", kUser},
             {"password", kPassword}}};
}

QueryRows PostgresServer::Sql(const std::string& database, const std::string& sql) const {
    const CentralDatabase db(TargetFromConnInfo(SocketConnInfo(database)), "kx tests");
    return db.Query(sql);
}

void PostgresServer::CreateDatabase(const std::string& name) const {
    const CentralDatabase db(TargetFromConnInfo(SocketConnInfo("postgres")), "kx tests");
    db.Execute("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
    db.Execute("CREATE DATABASE \"" + name + "\" ENCODING 'UTF8' TEMPLATE template0");
}

}  // namespace kx::test
