#pragma once
// The entry boxes of a form named for a table of cases: a member box, or one of a member
// array of boxes, as a function of the form.

#include "ui/Controls.h"

#include <cstddef>
#include <functional>

namespace testsupport {

template <class F, class Member>
std::function<ui::TextBox&(F&)> at(Member member) {
    return [member](F& f) -> ui::TextBox& { return f.*member; };
}

template <class F, std::size_t N>
std::function<ui::TextBox&(F&)> at(ui::TextBox (F::*member)[N], int i) {
    return [member, i](F& f) -> ui::TextBox& { return (f.*member)[i]; };
}

}  // namespace testsupport
