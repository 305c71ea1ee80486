// GStreamer, loaded the first time a voice message is recorded or played or
// a video is recorded: it brings GObject, GStreamer's core and their own
// dependencies, which nothing needs before. GLib itself comes with Qt: its
// two functions called here are taken from the copy already loaded.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstdarg>

#include "media/on_demand_library.hpp"

namespace {

// Kept for the life of the process: GObject's types cannot be unloaded.
void* onDemandEntry(const char* name) {
  // Function statics give one load per process even when two threads look up their first names
  // together: the second waits until the first has opened the library. All four are opened by the
  // first lookup of whatever name, so that one call carries the whole loading time; in
  // ensureGStreamer() it is gst_init_check. RTLD_NOW resolves the library's undefined functions
  // here, so an incomplete installation shows as a null handle now and not as a crash at some
  // later call. RTLD_LOCAL keeps the names out of the global scope, which is why lookups go
  // through the handles.
  static void* const gobject = dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  // GStreamer's core depends on GObject. The loader recognises the copy opened above and uses it
  // again, so both handles lead to one type system and objects can pass between functions taken
  // from either.
  static void* const gstreamer = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
  // The appsink functions live in a library of their own beside the core; without this handle the
  // gst_app_sink names below would have no source.
  static void* const app = dlopen("libgstapp-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
  // Opening a library that is already loaded returns a handle to the same copy and only raises its
  // count. Memory that GLib allocated inside GStreamer, such as a GError, is therefore freed by
  // the same GLib.
  static void* const glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  // One list serves every name, so an entry below need not say which library it comes from. A
  // library that could not be opened is passed on as a null handle, and as the statics are set
  // only once, it is not tried again during this run.
  return tavrin_app::on_demand::entryFrom({gobject, gstreamer, app, glib}, name);
}

}  // namespace

// The one variadic function called: it hands its list to the entry that
// takes one, as GObject's own does.
extern "C" __attribute__((visibility("hidden"))) void g_object_set(gpointer object,
                                                                   const gchar* first, ...) {
  // Looked up at the first call and kept, so later calls cost only the check of the static.
  // decltype does not evaluate its operand: the header lends the exact signature, and no link-time
  // reference to the function arises that would need the library at program start.
  static const auto resolved =
      reinterpret_cast<decltype(&g_object_set_valist)>(onDemandEntry("g_object_set_valist"));
  // The list starts behind `first`, so the first property name travels separately and the list
  // begins with its value. For a call with "sync", FALSE, nullptr, `first` is "sync" and the list
  // holds FALSE and then the nullptr that ends it. Callers must keep that closing null and pass
  // each value in the width of its property, since nothing converts variadic arguments: a 64-bit
  // property needs a 64-bit argument.
  va_list values;
  va_start(values, first);
  // A plain cast, as G_OBJECT could add a checked cast with a lookup of its own; `object` must
  // therefore really be a GObject. The callee consumes the list, so it must not be read again
  // afterwards.
  resolved(static_cast<GObject*>(object), first, values);
  // The language demands this in the same function that called va_start.
  va_end(values);
}

// An entry gives the result type, the name, the parameters and the same parameters as bare
// arguments to pass on. The parentheses keep the commas of a list within one macro argument. A
// variadic function cannot take this form, because its unnamed arguments cannot be listed. Some
// names appear in no call by hand: cast macros such as GST_BIN use the get_type functions and
// g_type_check_instance_cast, error domains such as GST_RESOURCE_ERROR are the quark functions,
// and the inline unref helpers of messages and samples end in gst_mini_object_unref. They must
// stay although a search for callers finds none.
TAVRIN_ON_DEMAND(void, g_error_free, (GError * error), (error))
TAVRIN_ON_DEMAND(void, g_list_free_full, (GList * list, GDestroyNotify free_func),
                 (list, free_func))
TAVRIN_ON_DEMAND(gboolean, g_object_is_floating, (gpointer object), (object))
TAVRIN_ON_DEMAND(GTypeInstance*, g_type_check_instance_cast,
                 (GTypeInstance * instance, GType iface_type), (instance, iface_type))
TAVRIN_ON_DEMAND(gboolean, g_type_check_value_holds, (const GValue* value, GType type),
                 (value, type))
// The level element still reports its channels as a GValueArray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
TAVRIN_ON_DEMAND(GValue*, g_value_array_get_nth, (GValueArray * value_array, guint index_),
                 (value_array, index_))
G_GNUC_END_IGNORE_DEPRECATIONS
TAVRIN_ON_DEMAND(gpointer, g_value_get_boxed, (const GValue* value), (value))
TAVRIN_ON_DEMAND(gdouble, g_value_get_double, (const GValue* value), (value))
TAVRIN_ON_DEMAND(GType, gst_app_sink_get_type, (), ())
TAVRIN_ON_DEMAND(GstSample*, gst_app_sink_pull_sample, (GstAppSink * appsink), (appsink))
TAVRIN_ON_DEMAND(void, gst_app_sink_set_callbacks,
                 (GstAppSink * appsink, GstAppSinkCallbacks* callbacks, gpointer user_data,
                  GDestroyNotify notify),
                 (appsink, callbacks, user_data, notify))
TAVRIN_ON_DEMAND(GstElement*, gst_bin_get_by_name, (GstBin * bin, const gchar* name), (bin, name))
TAVRIN_ON_DEMAND(GType, gst_bin_get_type, (), ())
TAVRIN_ON_DEMAND(gboolean, gst_buffer_map,
                 (GstBuffer * buffer, GstMapInfo* info, GstMapFlags flags), (buffer, info, flags))
TAVRIN_ON_DEMAND(void, gst_buffer_unmap, (GstBuffer * buffer, GstMapInfo* info), (buffer, info))
TAVRIN_ON_DEMAND(void, gst_bus_set_sync_handler,
                 (GstBus * bus, GstBusSyncHandler func, gpointer user_data, GDestroyNotify notify),
                 (bus, func, user_data, notify))
TAVRIN_ON_DEMAND(GstMessage*, gst_bus_timed_pop_filtered,
                 (GstBus * bus, GstClockTime timeout, GstMessageType types), (bus, timeout, types))
TAVRIN_ON_DEMAND(guint, gst_caps_get_size, (const GstCaps* caps), (caps))
TAVRIN_ON_DEMAND(GstStructure*, gst_caps_get_structure, (const GstCaps* caps, guint index),
                 (caps, index))
TAVRIN_ON_DEMAND(GstStructure*, gst_device_get_properties, (GstDevice * device), (device))
TAVRIN_ON_DEMAND(GType, gst_device_get_type, (), ())
TAVRIN_ON_DEMAND(guint, gst_device_monitor_add_filter,
                 (GstDeviceMonitor * monitor, const gchar* classes, GstCaps* caps),
                 (monitor, classes, caps))
TAVRIN_ON_DEMAND(GList*, gst_device_monitor_get_devices, (GstDeviceMonitor * monitor), (monitor))
TAVRIN_ON_DEMAND(GstDeviceMonitor*, gst_device_monitor_new, (), ())
TAVRIN_ON_DEMAND(GstElementFactory*, gst_element_factory_find, (const gchar* name), (name))
TAVRIN_ON_DEMAND(GstElement*, gst_element_factory_make,
                 (const gchar* factoryname, const gchar* name), (factoryname, name))
TAVRIN_ON_DEMAND(GstBus*, gst_element_get_bus, (GstElement * element), (element))
TAVRIN_ON_DEMAND(GstStateChangeReturn, gst_element_get_state,
                 (GstElement * element, GstState* state, GstState* pending, GstClockTime timeout),
                 (element, state, pending, timeout))
TAVRIN_ON_DEMAND(gboolean, gst_element_query_duration,
                 (GstElement * element, GstFormat format, gint64* duration),
                 (element, format, duration))
TAVRIN_ON_DEMAND(gboolean, gst_element_query_position,
                 (GstElement * element, GstFormat format, gint64* cur), (element, format, cur))
TAVRIN_ON_DEMAND(gboolean, gst_element_seek,
                 (GstElement * element, gdouble rate, GstFormat format, GstSeekFlags flags,
                  GstSeekType start_type, gint64 start, GstSeekType stop_type, gint64 stop),
                 (element, rate, format, flags, start_type, start, stop_type, stop))
TAVRIN_ON_DEMAND(gboolean, gst_element_send_event, (GstElement * element, GstEvent* event),
                 (element, event))
TAVRIN_ON_DEMAND(GstStateChangeReturn, gst_element_set_state,
                 (GstElement * element, GstState state), (element, state))
TAVRIN_ON_DEMAND(GstEvent*, gst_event_new_eos, (), ())
TAVRIN_ON_DEMAND(GQuark, gst_core_error_quark, (), ())
TAVRIN_ON_DEMAND(GQuark, gst_resource_error_quark, (), ())
TAVRIN_ON_DEMAND(GQuark, gst_stream_error_quark, (), ())
TAVRIN_ON_DEMAND(gboolean, gst_init_check, (int* argc, char** argv[], GError** error),
                 (argc, argv, error))
TAVRIN_ON_DEMAND(const GstStructure*, gst_message_get_structure, (GstMessage * message), (message))
TAVRIN_ON_DEMAND(void, gst_message_parse_error,
                 (GstMessage * message, GError** gerror, gchar** debug), (message, gerror, debug))
TAVRIN_ON_DEMAND(void, gst_mini_object_unref, (GstMiniObject * mini_object), (mini_object))
TAVRIN_ON_DEMAND(gpointer, gst_object_ref_sink, (gpointer object), (object))
TAVRIN_ON_DEMAND(void, gst_object_unref, (gpointer object), (object))
TAVRIN_ON_DEMAND(GstElement*, gst_parse_bin_from_description,
                 (const gchar* bin_description, gboolean ghost_unlinked_pads, GError** err),
                 (bin_description, ghost_unlinked_pads, err))
TAVRIN_ON_DEMAND(GstElement*, gst_parse_launch_full,
                 (const gchar* pipeline_description, GstParseContext* context, GstParseFlags flags,
                  GError** error),
                 (pipeline_description, context, flags, error))
TAVRIN_ON_DEMAND(GstBuffer*, gst_sample_get_buffer, (GstSample * sample), (sample))
TAVRIN_ON_DEMAND(GstCaps*, gst_sample_get_caps, (GstSample * sample), (sample))
TAVRIN_ON_DEMAND(void, gst_structure_free, (GstStructure * structure), (structure))
TAVRIN_ON_DEMAND(gboolean, gst_structure_get_int,
                 (const GstStructure* structure, const gchar* fieldname, gint* value),
                 (structure, fieldname, value))
TAVRIN_ON_DEMAND(const gchar*, gst_structure_get_string,
                 (const GstStructure* structure, const gchar* fieldname), (structure, fieldname))
TAVRIN_ON_DEMAND(const GValue*, gst_structure_get_value,
                 (const GstStructure* structure, const gchar* fieldname), (structure, fieldname))
TAVRIN_ON_DEMAND(gboolean, gst_structure_has_name,
                 (const GstStructure* structure, const gchar* name), (structure, name))
