"""Cases the room is known to fail, each with the fault it shows. A case stays in the battery
unchanged; it is listed here only while the fault in the room is not mended."""

KNOWN = {
}
