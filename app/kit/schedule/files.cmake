# The schedule sheets: writing a message to send later, the list of scheduled
# messages and editing one; the chat model keeps their state.
list(APPEND VIEW_FILES
  schedule/EditScheduleSheet.qml
  schedule/ScheduleComposeSheet.qml
  schedule/ScheduleTextArea.qml
  schedule/ScheduledListView.qml
  schedule/SendTimePicker.qml)
