#pragma once
// One visitor of several lambdas, for std::visit over the core's variants.

namespace tavrin_app {

template <class... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace tavrin_app
