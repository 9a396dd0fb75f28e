// Drives the built vekna through pipes, the way an interface does.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// A fresh working folder, so that the engine's learn files land out of the way.
inline std::string make_work_dir() {
    char pattern[] = "/tmp/vekna-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

struct Engine {
    pid_t pid = -1;
    int to_engine = -1, from_engine = -1;
    std::string output;  // everything read so far
    size_t consumed = 0; // how far wait_for has looked

    // prepare, when given, runs in the child just before the engine starts (to set limits).
    explicit Engine(const std::string& work_dir = make_work_dir(), void (*prepare)() = nullptr) {
        int in_pipe[2], out_pipe[2];
        if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(in_pipe[0], 0);
            dup2(out_pipe[1], 1);
            dup2(out_pipe[1], 2);
            close(in_pipe[1]);
            close(out_pipe[0]);
            if (chdir(work_dir.c_str()) != 0) _exit(126);
            if (prepare) prepare();
            execl(VEKNA_BINARY, VEKNA_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in_pipe[0]);
        close(out_pipe[1]);
        to_engine = in_pipe[1];
        from_engine = out_pipe[0];
        signal(SIGPIPE, SIG_IGN);
    }

    ~Engine() {
        if (to_engine >= 0) close(to_engine);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (from_engine >= 0) close(from_engine);
    }

    bool threads_set = false;  // the thread count of VEKNA_TEST_THREADS was sent

    // with_test_threads: the text with the thread count of VEKNA_TEST_THREADS (the sanitizer run
    // searches on several threads) after the line that enters a protocol: "cores N" after
    // "xboard", the Threads option after "uci"; unchanged without the variable.
    std::string with_test_threads(const std::string& text) {
        const char* threads = std::getenv("VEKNA_TEST_THREADS");
        if (threads_set || !threads || !*threads) return text;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            std::string extra = line == "xboard" ? std::string("cores ") + threads
                                : line == "uci"  ? std::string("setoption name Threads value ") + threads
                                                 : "";
            if (!extra.empty()) {
                threads_set = true;
                return text.substr(0, end) + "\n" + extra + (end < text.size() ? text.substr(end) : "\n");
            }
            at = end + 1;
        }
        return text;
    }

    void send(const std::string& text) {
        std::string line = with_test_threads(text);
        if (line.empty() || line.back() != '\n') line += '\n';
        const char* p = line.data();
        size_t left = line.size();
        while (left > 0) {
            ssize_t n = write(to_engine, p, left);
            if (n <= 0) return;
            p += n;
            left -= static_cast<size_t>(n);
        }
    }

    void close_input() {
        if (to_engine >= 0) close(to_engine);
        to_engine = -1;
    }

    // read_some: waits up to timeout_ms for output; false at end of output.
    bool read_some(int timeout_ms) {
        pollfd pfd{from_engine, POLLIN, 0};
        if (poll(&pfd, 1, timeout_ms) <= 0) return true;
        char buffer[65536];
        ssize_t n = read(from_engine, buffer, sizeof(buffer));
        if (n <= 0) return false;
        output.append(buffer, static_cast<size_t>(n));
        return true;
    }

    // wait_for: true once `text` appears in output not yet consumed; returns within timeout_s.
    bool wait_for(const std::string& text, double timeout_s = 30) {
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            size_t at = output.find(text, consumed);
            if (at != std::string::npos) {
                consumed = at + text.size();
                return true;
            }
            double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (spent > timeout_s) return false;
            if (!read_some(50)) {
                at = output.find(text, consumed);
                if (at != std::string::npos) consumed = at + text.size();
                return at != std::string::npos;
            }
        }
    }

    // finish: closes the input, reads to the end and returns the exit status (-1 on a time-out).
    int finish(double timeout_s = 60) {
        close_input();
        auto start = std::chrono::steady_clock::now();
        while (read_some(50)) {
            double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (spent > timeout_s) return -1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// run: sends the lines, closes the input, and returns what the engine wrote.
inline std::string run(const std::string& input, int* status = nullptr, double timeout_s = 120) {
    Engine engine;
    engine.send(input);
    int code = engine.finish(timeout_s);
    if (status) *status = code;
    return engine.output;
}

// last_figure: the number after the last `label` that begins before `end` in text, such as the
// "Used time : " of the decision before a move; -1 when there is none.
inline long last_figure(const std::string& text, const std::string& label, size_t end = std::string::npos) {
    size_t at = text.rfind(label, end);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + label.size());
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// moves_of: the engine's moves in interactive mode, each printed on its own line right after the
// statistics block.
inline std::vector<std::string> moves_of(const std::string& output) {
    std::vector<std::string> moves;
    std::vector<std::string> lines = lines_of(output);
    for (size_t i = 0; i + 2 < lines.size(); i++)
        if (lines[i].rfind("Hash : ", 0) == 0 && lines[i + 1].empty()) moves.push_back(lines[i + 2]);
    return moves;
}

}  // namespace e2e
