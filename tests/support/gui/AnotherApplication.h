#pragma once

#include <memory>

namespace velmo::test
{
// Another application on the display: a client of its own with one window, which takes the keyboard when asked, as a
// click into another program's window gives it the keyboard.
class AnotherApplication
{
public:
    AnotherApplication();
    ~AnotherApplication();
    AnotherApplication (const AnotherApplication&) = delete;
    AnotherApplication& operator= (const AnotherApplication&) = delete;

    // False without a display.
    bool takeTheKeyboard();

private:
    struct Client;
    std::unique_ptr<Client> client;
};
} // namespace velmo::test
