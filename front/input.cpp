// Terminal and pipe input: line reading, the non-blocking input test of a running search, stat01.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "../search/search.h"
#include "front.h"
#include "loop.h"

namespace {

bool input_is_pipe;     // standard input is not a terminal
bool input_checked;     // the kind of standard input has been looked at
bool input_ended;       // end of standard input was met

// pending_bytes: bytes waiting on standard input (-1 when it cannot tell; 0 with end of input
// reported separately through `ended`).
int pending_bytes(bool& ended) {
    ended = false;
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&pfd, 1, 0);
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    if (!input_is_pipe) return 1;  // a terminal reports a line once it is complete
    int waiting = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0) return -1;
    if (waiting == 0 && (pfd.revents & (POLLHUP | POLLIN))) ended = true;
    return waiting;
}

}  // namespace

// read_line: reads one line into `line` (255 characters kept, the rest dropped, no newline);
// returns 0 at end of input with nothing read, else 1.
int read_line(char* line) {
    int length = 0, c;
    while ((c = std::getchar()) != EOF && c != '\n')
        if (length < INPUT_LINE_SIZE - 1) line[length++] = static_cast<char>(c);
    line[length] = '\0';
    if (c == EOF && length == 0) {
        input_ended = true;
        return 0;
    }
    return 1;
}

// input_pending: 1 when a running search should stop now for waiting input. Consumes a "?"
// (move now) or a "." with its line end (status line, search goes on).
int input_pending() {
    // 1. A search started from the console runs to its end.
    if (xboard_mode == 0) return 0;
    // 2. Look at the kind of input once.
    if (!input_checked) {
        input_checked = true;
        input_is_pipe = !isatty(STDIN_FILENO);
    }
    if (input_ended) return 1;
    // 3. Nothing waiting: go on. End of input stops the search so the loop can shut down.
    bool ended = false;
    int waiting = pending_bytes(ended);
    if (ended) return 1;
    if (waiting == 0) return 0;
    // 4. Look at the first character.
    int c = std::getchar();
    if (c == EOF) {
        input_ended = true;
        return 1;
    }
    if (c == '?') return 1;
    if (c == '.') {
        int next = std::getchar();
        if (next != '\n' && next != EOF) std::ungetc(next, stdin);
        print_status();
        return 0;
    }
    std::ungetc(c, stdin);
    if (search_mode.pondering) return 1;
    return game_rules->drops ? 0 : 1;
}

// print_status: the analysis status line for the interface.
void print_status() {
    const SearchState& g = game_search;
    front_reporter().status(SearchStatus{elapsed_centis(get_stamp(), g.search_start), g.total_nodes(), g.iteration_depth,
                                         g.root_moves_left, g.root_moves_total, g.root_move_text});
}
