"""Cases the room is known to fail, each with the fault it shows. A case stays in the battery
unchanged; it is listed here only while the fault in the room is not mended."""

_BIG_FRAME = ("a frame above the 65536-byte inbound buffer is failed by the WebSocket layer with "
              "1009 and no reason instead of the room's 1008 \"size\"")
_TICKET_BYTES = "the ticket length is counted in bytes, not characters"

KNOWN = {
    "admission/malformed_ticket[32_two_byte_chars]": _TICKET_BYTES,
    "admission/ticket_length_counts_characters_not_bytes": _TICKET_BYTES,
    "framing/oversized_frame_closes_with_size[1MiB_before]": _BIG_FRAME,
    "framing/oversized_frame_closes_with_size[1MiB_admitted]": _BIG_FRAME,
    "framing/oversized_frame_closes_with_size[16MiB_before]": _BIG_FRAME,
    "framing/oversized_frame_closes_with_size[16MiB_admitted]": _BIG_FRAME,
    "commands/thirty_two_commands_in_a_burst[one_write]":
        "32 commands arriving in one read lose their last 4 answers (the room's queue of 32 "
        "outbound frames overflows with the answers and the states published after each command)",
}
