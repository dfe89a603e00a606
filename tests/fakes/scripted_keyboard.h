// A keyboard fed from a list of keys, for tests. When the list is used up it
// answers as a standard input at its end.
#pragma once

#include <deque>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace dudi::test {

class ScriptedKeyboard : public Keyboard {
public:
    ScriptedKeyboard() = default;
    ScriptedKeyboard(std::initializer_list<Key> keys) : keys_(keys) {}

    void push(Key key) { keys_.push_back(key); }
    // Each byte of `text` as a typed character.
    void type(std::string_view text) {
        for (unsigned char c : text) {
            keys_.push_back(Key::typed(c));
        }
    }

    std::optional<Key> readKey() override {
        if (keys_.empty()) {
            return std::nullopt;
        }
        Key key = keys_.front();
        keys_.pop_front();
        return key;
    }
    void discardTypeAhead() override {
        ++discards;
        keys_.clear();
    }

    // The keys left count as read already (keyWaiting()) when `together` is set.
    bool keyWaiting() const override { return together && !keys_.empty(); }

    // Once the keys are used up, an end is requested (a hang-up, a termination).
    bool endRequested() const override { return endsRequested && keys_.empty(); }

    std::size_t pending() const { return keys_.size(); }
    int discards = 0;
    bool together = false;
    bool endsRequested = false;

private:
    std::deque<Key> keys_;
};

}  // namespace dudi::test
