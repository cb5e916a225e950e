#pragma once
// Feeds a text to the process's standard input for the length of one test.
#include <string>

#include <unistd.h>

class StdinFeed {
  public:
    explicit StdinFeed(const std::string& text) {
        saved_ = ::dup(0);
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const ssize_t written = ::write(fds[1], text.data(), text.size());
        (void)written;
        ::close(fds[1]);
        ::dup2(fds[0], 0);
        ::close(fds[0]);
    }
    ~StdinFeed() {
        ::dup2(saved_, 0);
        ::close(saved_);
    }
    // What is left unread (the routine must not read beyond its answer).
    static std::string Rest() {
        std::string rest;
        char c;
        while (::read(0, &c, 1) == 1)
            rest += c;
        return rest;
    }

  private:
    int saved_ = -1;
};
