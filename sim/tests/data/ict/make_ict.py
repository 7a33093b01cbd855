# Writes an initial-constraint file of a model of 3 coordinates as the
# variable descriptors write their records: "with grvar;" and then every line
# of the record after the record's indentation (two blanks per level); the
# coordinate lines end in "; " (a blank after the last semicolon). Lines end
# in CR LF.
lines = [
    "coordcount=3;",
    "with iconstraint;",
    "  with grvar;",
    "    name=q1;",
    '    comment="";',
    "    subs=1; ielem=2;",
    "    type=coor;",
    "    loctype=coor; ",
    "  with grvar;",
    "    name=Speed;",
    '    comment="speed of the cart; in m/s";',
    '    elementname=Cart;',
    "    subs=1; ielem=1;",
    "    type=bfrc;",
    "    bdref=0; subref=1; component=x; ",
    "with iconstraint;",
    "  with grvar;",
    "    name=v3;",
    '    comment="";',
    "    subs=2; ielem=1;",
    "    type=coor;",
    "    loctype=vel; ",
]
with open("two_constraints.ict", "wb") as f:
    f.write("".join(l + "\r\n" for l in lines).encode("ascii"))
