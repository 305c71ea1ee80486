# Background work and clocks every view model uses (C++ only).
list(APPEND KIT_SOURCES
  tasks/core_task.hpp
  tasks/call_stops.cpp tasks/call_stops.hpp
  tasks/core_text.hpp
  tasks/overloaded.hpp
  tasks/model_clock.cpp tasks/model_clock.hpp
  tasks/serial_lane.cpp tasks/serial_lane.hpp
  tasks/timer_source.cpp tasks/timer_source.hpp)
