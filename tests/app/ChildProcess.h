#pragma once
// Runs a program as a child process, the way a user's shell would: its own working folder and
// environment, standard error kept for the test to read.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

struct ChildRun {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path workingDir;           // empty: the test's own
    std::map<std::string, std::string> setEnv;  // added or replaced
    std::vector<std::string> unsetEnv;          // taken out
    double timeoutSeconds = 90;
};

struct ChildResult {
    int status = -1;  // exit status; -1 when it was killed or did not end in time
    std::string stderrText;
    double seconds = 0;
    long maxRssKb = 0;  // the child's peak resident memory, in kilobytes (0 when it was not waited for)

    // The lines of standard error that are not log lines ("[info] ...").
    std::vector<std::string> messageLines() const {
        std::vector<std::string> lines;
        std::istringstream in(stderrText);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line.front() != '[') lines.push_back(line);
        return lines;
    }
};

// The folder of this test program (the build folder, where the game's executable is built too).
inline std::filesystem::path testProgramDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

inline std::filesystem::path zentExecutable() { return testProgramDir() / "zent"; }

inline ChildResult runChild(const ChildRun& run) {
    static int counter = 0;
    const std::filesystem::path errFile = std::filesystem::temp_directory_path() /
                                          ("zent-child-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".err");
    // Everything the child needs is made before fork: after it, only exec-safe calls.
    std::vector<std::string> argStrings{run.program.string()};
    argStrings.insert(argStrings.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        auto eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // A test program that runs as one of several shards hands GoogleTest's shard settings down to
    // its children: a child test program would then run only its filter's share of its shard,
    // often nothing at all.
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"}) env.erase(name);
    for (const std::string& name : run.unsetEnv) env.erase(name);
    for (const auto& [k, v] : run.setEnv) env[k] = v;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string cwd = run.workingDir.string();
    const std::string err = errFile.string();

    ChildResult result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        int devnull = open("/dev/null", O_RDWR);
        int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (devnull < 0 || errFd < 0) _exit(127);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(errFd, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int wstatus = 0;
    for (;;) {
        struct rusage usage {};
        pid_t done = wait4(pid, &wstatus, WNOHANG, &usage);
        if (done == pid) {
            result.maxRssKb = usage.ru_maxrss;
            break;
        }
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > run.timeoutSeconds) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            wstatus = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (wstatus != -1 && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    std::ifstream in(errFile);
    result.stderrText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(errFile);
    return result;
}

}  // namespace testsupport
