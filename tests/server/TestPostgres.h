#pragma once
// A throwaway PostgreSQL cluster for tests: initdb in a temporary folder, a server on a Unix
// socket only, a fresh database per call of newDatabase(). As root the cluster runs as the
// "postgres" system user (the server refuses root). When no server binaries are installed, or
// the cluster cannot start, available() is false and tests skip with reason().
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestServer.h"

namespace lapida::server::test {

class TestPostgres {
  public:
    /// The process-wide cluster, started on first use and stopped at exit.
    static TestPostgres& shared() {
        static TestPostgres pg;
        return pg;
    }

    bool available() const { return !url_.empty(); }
    const std::string& reason() const { return reason_; }

    /// A connection URL for a new, empty database.
    std::string newDatabase() {
        static std::atomic<int> n{0};
        std::string name = "lapida_test_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
        PGconn* c = PQconnectdb(url_.c_str());
        PQclear(
            PQexec(c, ("CREATE DATABASE " + name).c_str()));  // name made here, not outside input
        PQfinish(c);
        return base_ + "/" + name + "?host=" + socketDir_.string() +
               "&port=" + std::to_string(port_);
    }

    ~TestPostgres() {
        if (started_)
            run(bin_ / "pg_ctl",
                "-D " + (dir_.path() / "data").string() + " -m immediate -w stop >/dev/null 2>&1");
    }

  private:
    TestPostgres() {
        bin_ = findBin();
        if (bin_.empty()) {
            reason_ = "no PostgreSQL server binaries under /usr/lib/postgresql";
            return;
        }
        if (::geteuid() == 0) {
            passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                reason_ = "running as root and there is no 'postgres' user to run the server";
                return;
            }
            user_ = "postgres";
            ::chown(dir_.path().c_str(), pw->pw_uid, pw->pw_gid);
        }
        socketDir_ = dir_.path();
        port_ = 40000 + static_cast<int>(::getpid() % 20000);
        auto data = dir_.path() / "data";
        if (run(bin_ / "initdb", "-D " + data.string() + " -A trust -U lapida -E UTF8 --no-sync >" +
                                     (dir_.path() / "initdb.log").string() + " 2>&1") != 0) {
            reason_ = "initdb failed";
            return;
        }
        std::string opts = "\"-k " + socketDir_.string() + " -p " + std::to_string(port_) +
                           " -c listen_addresses='' -c fsync=off\"";
        if (run(bin_ / "pg_ctl", "-D " + data.string() + " -l " +
                                     (dir_.path() / "server.log").string() + " -o " + opts +
                                     " -w start >/dev/null 2>&1") != 0) {
            reason_ = "the PostgreSQL server did not start";
            return;
        }
        started_ = true;
        base_ = "postgresql://lapida@";
        url_ = base_ + "/postgres?host=" + socketDir_.string() + "&port=" + std::to_string(port_);
    }

    static std::filesystem::path findBin() {
        std::filesystem::path best;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            auto bin = e.path() / "bin";
            if (std::filesystem::exists(bin / "initdb") &&
                std::filesystem::exists(bin / "pg_ctl") &&
                (best.empty() || e.path().filename() > best.parent_path().filename())) {
                best = bin;
            }
        }
        return best;
    }

    // Every part of the command is a path or flag made here.
    int run(const std::filesystem::path& program, const std::string& args) const {
        std::string cmd =
            (user_.empty() ? "" : "runuser -u " + user_ + " -- ") + program.string() + " " + args;
        return std::system(cmd.c_str());
    }

    TempDir dir_;
    std::filesystem::path bin_;
    std::filesystem::path socketDir_;
    std::string user_;
    std::string base_;
    std::string url_;
    std::string reason_;
    int port_ = 0;
    bool started_ = false;
};

}  // namespace lapida::server::test
