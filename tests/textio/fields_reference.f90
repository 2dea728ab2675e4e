! Reference for the field kinds: what GNU Fortran's runtime writes and reads. Reads its cases
! from standard input and answers one line per case on standard output. Doubles travel as the
! 16 hexadecimal digits of their bit pattern, so nothing is lost on the way.
!
!   fields_reference write   case lines "F wwww dddd XXXXXXXXXXXXXXXX" (the bits of a double) or
!                            "I wwww 0000 XXXXXXXXXXXXXXXX" (a 64-bit integer); answer "[field]",
!                            the field as Fw.d or Iw writes it.
!   fields_reference fixed   case records in pairs: "w d", then the w characters of the field;
!                            answer "iostat bits", the field read with (BN,Fw.d).
!   fields_reference free    case records: a line of text; answer "iostat bits bits ...", six
!                            doubles read list-directed from the line (each preset to -777).
program fields_reference
  implicit none
  character(len=16) :: mode
  call get_command_argument(1, mode)
  select case (mode)
  case ('write')
    call write_fields()
  case ('fixed')
    call read_fixed()
  case ('free')
    call read_free()
  case default
    error stop 'mode: write, fixed or free'
  end select

contains

  subroutine write_fields()
    character(len=1) :: kind
    integer :: w, d, ios
    integer(8) :: bits
    real(8) :: x
    character(len=64) :: fmt
    character(len=2000) :: buf
    do
      read (*, '(A1,1X,I4,1X,I4,1X,Z16)', iostat=ios) kind, w, d, bits
      if (ios /= 0) exit
      buf = ' '
      if (kind == 'F') then
        x = transfer(bits, x)
        write (fmt, '(A,I0,A,I0,A)') '(F', w, '.', d, ')'
        write (buf, fmt) x
      else
        write (fmt, '(A,I0,A)') '(I', w, ')'
        write (buf, fmt) bits
      end if
      if (w > 0) then
        write (*, '(A)') '['//buf(1:w)//']'
      else
        write (*, '(A)') '['//trim(buf)//']'
      end if
    end do
  end subroutine

  subroutine read_fixed()
    integer :: w, d, ios
    real(8) :: x
    character(len=64) :: fmt
    do
      read (*, *, iostat=ios) w, d
      if (ios /= 0) exit
      write (fmt, '(A,I0,A,I0,A)') '(BN,F', w, '.', d, ')'
      x = -777.0d0
      read (*, fmt, iostat=ios) x
      write (*, '(I0,1X,Z16.16)') ios, x
    end do
  end subroutine

  subroutine read_free()
    integer :: ios, i
    real(8) :: x(6)
    character(len=1000) :: line
    do
      read (*, '(A)', iostat=ios) line
      if (ios /= 0) exit
      x = -777.0d0
      read (line, *, iostat=ios) (x(i), i=1, 6)
      write (*, '(I0,6(1X,Z16.16))') ios, x
    end do
  end subroutine

end program
