; Counts the byte at 0x650 of RAM from 0 to 9, over and over.
start:  mov a,[0x650]
        add a,#1
        cmp a,#10
        bne store
        mov a,#0
store:  mov [0x650],a
        bra start
