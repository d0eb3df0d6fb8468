// The UCI session's commands, and the small text helpers they share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvan {

// Whether "go" asks the book first ("OwnBook").
extern bool own_book;

std::vector<std::string> words_of(const std::string& line);
std::string lower(std::string s);
// A whole decimal number (with an optional sign) within 64 bits.
bool read_number(const std::string& text, int64_t& value);
void info_string(const std::string& text);

// Each takes the command line's words.
void command_uci();
void command_setoption(const std::vector<std::string>& words);
void command_position(const std::vector<std::string>& words);
// arrival_ms: when the line came in, where the clock of the search starts.
void command_go(const std::vector<std::string>& words, int64_t arrival_ms);

}  // namespace korvan
