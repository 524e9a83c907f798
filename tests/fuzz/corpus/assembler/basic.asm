start: mov a,#5
movw wa,[_w]
setb [_b]
bra start
.data.b 1,2
x: .equ 3
