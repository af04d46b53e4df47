"""Cases the room is known to fail, each with the fault it shows. A case stays in the battery
unchanged; it is listed here only while the fault in the room is not mended."""

_BIG_FRAME = ("a frame above the 65536-byte inbound buffer is failed by the WebSocket layer with "
              "1009 and no reason instead of the room's 1008 \"size\"")

KNOWN = {
    "framing/oversized_frame_closes_with_size[1MiB_before]": _BIG_FRAME,
    "framing/oversized_frame_closes_with_size[1MiB_admitted]": _BIG_FRAME,
    "framing/oversized_frame_closes_with_size[16MiB_before]": _BIG_FRAME,
    "framing/oversized_frame_closes_with_size[16MiB_admitted]": _BIG_FRAME,
}
