# The Windows specifics read back from the built files themselves, with a PE reader: the host's
# manifest (as invoker, per-monitor v2 awareness, the Windows 10 compatibility id), its version
# resource and its string entries, icon group 101 with its seven sizes; the service's version.
#   python3 pe_resources.py FOLDER VERSION      prints one line per check, "ok" or "failed: ..."
import struct
import sys

import pefile

folder, version = sys.argv[1], sys.argv[2]
windows10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
failures = []


def check(what, condition):
    print(("ok: " if condition else "failed: ") + what)
    if not condition:
        failures.append(what)


def resources(pe, type_id):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == type_id:
            return entry
    return None


def resource_data(pe, entry):
    leaf = entry.directory.entries[0].data.struct
    return pe.get_data(leaf.OffsetToData, leaf.Size)


def strings(pe):
    found = {}
    for info in getattr(pe, "FileInfo", []) or []:
        for block in info:
            for table in getattr(block, "StringTable", []):
                found.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return found


def fixed_version(pe):
    fixed = pe.VS_FIXEDFILEINFO[0]
    return "%d.%d.%d.%d" % (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                            fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF)


host = pefile.PE(folder + "/zanvivpn.exe")
manifest_entry = resources(host, pefile.RESOURCE_TYPE["RT_MANIFEST"])
manifest = resource_data(host, manifest_entry.directory.entries[0]).decode("utf-8", "replace") if manifest_entry else ""
check("the host's manifest runs it as the invoker", 'level="asInvoker"' in manifest)
check("the host's manifest is per-monitor v2 aware", "PerMonitorV2" in manifest)
check("the host's manifest names Windows 10", windows10 in manifest)
check("the host's version is " + version, fixed_version(host) == version)
texts = strings(host)
for key in ("CompanyName", "FileDescription", "FileVersion", "ProductName", "ProductVersion",
            "OriginalFilename"):
    check("the host's version resource has " + key, bool(texts.get(key)))
check("the host's file is zanvivpn.exe", texts.get("OriginalFilename") == "zanvivpn.exe")
group_entry = resources(host, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
group = None
if group_entry:
    for entry in group_entry.directory.entries:
        if entry.id == 101:
            group = resource_data(host, entry)
sizes = set()
if group:
    count = struct.unpack_from("<HHH", group, 0)[2]
    for i in range(count):
        width, height = struct.unpack_from("<BB", group, 6 + 14 * i)
        sizes.add((width or 256, height or 256))
check("icon group 101 holds seven sizes (has %s)" % sorted(sizes), len(sizes) == 7)

service = pefile.PE(folder + "/zanvivpn-service.exe")
check("the service's version is " + version, fixed_version(service) == version)
check("the service's version resource names it",
      strings(service).get("OriginalFilename") == "zanvivpn-service.exe")
sys.exit(1 if failures else 0)
