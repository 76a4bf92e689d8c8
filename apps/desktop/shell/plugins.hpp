#pragma once
// The shell's plugins, each a facility that pages reach as "plugin:{name}|{command}".
// Arguments are named JSON values; answers are JSON values (see each factory).
#include <cstdint>
#include <memory>

#include "shell/fs_scope.hpp"
#include "shell/log.hpp"
#include "shell/plugin.hpp"

namespace velmor::shell {

// "window": the calling window acting on itself (an optional "label" must name it).
//   show, hide, close, set_focus, minimize, unminimize, start_dragging -> null
//   set_size {value}, set_position {value} -> null; value {"Logical": {width, height}}
//     or {"Physical": {...}} (also {type, data} and a bare {width, height} / {x, y})
//   is_minimized, is_visible, is_focused -> boolean; scale_factor -> number
//   inner_position, outer_position -> {x, y}; inner_size, outer_size -> {width, height}
//   current_monitor -> {name, position {x, y}, size {width, height}, scaleFactor} or null
std::shared_ptr<Plugin> window_plugin();
// "event": emit {event, payload} to every window; emit_to {target (label), event, payload}.
std::shared_ptr<Plugin> event_plugin();
// "app": version, name, identifier -> string.
std::shared_ptr<Plugin> app_plugin();
// "log": configures logging when the application is built; no commands.
std::shared_ptr<Plugin> log_plugin(log::Settings settings);
// "shell": open {path} -> null; http(s), mailto and settings-page addresses only.
std::shared_ptr<Plugin> opener_plugin();
// "os": platform, os_type, family, arch, exe_extension, version, hostname -> string;
// locale -> BCP 47 tag or null.
std::shared_ptr<Plugin> os_plugin();
// "notification": is_permission_granted -> true; request_permission, permission_state
// -> "granted" (the desktop asks for none); notify {title, body} or {options} -> null,
// through the desktop's notification service.
std::shared_ptr<Plugin> notification_plugin();
// "process": exit {code} (default 0), restart -> null; both go through the run-event hook.
std::shared_ptr<Plugin> process_plugin();
// "dialog": open {options {title, multiple, directory, defaultPath, filters [{name,
// extensions}]}} -> path, list of paths or null; save {options {title, defaultPath,
// filters}} -> path or null; message {message, title, kind "info"|"warning"|"error",
// buttons "Ok"|"OkCancel"|"YesNo"} -> true when confirmed. Picked paths enter `scope`.
std::shared_ptr<Plugin> dialog_plugin(std::shared_ptr<FsScope> scope);
// The largest file read_file and read_text_file read: room for the interface's largest
// need, 25 MiB attachments and documents.
inline constexpr std::uint64_t kMaxReadFileBytes = 32 * 1024 * 1024;

// "fs": absolute paths inside `scope` only (a path with a NUL byte is refused first),
// reached beneath the picked folder without following a link (fs_open.hpp).
//   exists {path} -> boolean; mkdir {path, options {recursive}} -> null
//   stat {path} -> {isDirectory, isFile, isSymlink, size (bytes), mtime (ms since the
//     epoch)}, of the entry the path names (a final link is described, not followed)
//   read_dir {path} -> [{name, isDirectory, isFile, isSymlink}], each entry by its own
//     type (a link is only a link, whatever it points to)
//   read_file {path} -> base64 text of the bytes; read_text_file {path} -> string; both
//     for a regular file of at most `kMaxReadFileBytes`
//   write_file {path, data (array of bytes or string), options {append, create}} -> null;
//     without append the new contents replace the file in one step
std::shared_ptr<Plugin> fs_plugin(std::shared_ptr<FsScope> scope);

}  // namespace velmor::shell
